#include "app/PanelCommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace {

struct Parser {
    QCommandLineParser parser;
    QCommandLineOption help;
    QCommandLineOption version;

    Parser() : help(parser.addHelpOption()), version(parser.addVersionOption())
    {
        parser.setApplicationDescription(
            QCoreApplication::translate("PanelCommandLine",
                                        "The Harmova panel: audio plug-in chains for applications and the microphone."));
        parser.addOption({QStringLiteral("render-screenshots"),
                          QCoreApplication::translate("PanelCommandLine",
                                                      "Render the seven screens to PNG files in <dir> and exit."),
                          QStringLiteral("dir")});
        // The parser knows options of one value; the three read as one value
        // name show the switch as it is written.
        parser.addOption({QStringLiteral("render-frames"),
                          QCoreApplication::translate(
                              "PanelCommandLine", "Render <frames> frames of each screen at <fps> a second to <dir> and exit."),
                          QStringLiteral("dir> <frames> <fps")});
    }
};

}  // namespace

PanelCommandLine::Answer PanelCommandLine::askedFor(const QStringList& arguments)
{
    Parser p;
    // Errors (an unknown option, a switch without its value) are the render
    // switches' business, or nothing at all: the options read still count.
    p.parser.parse(arguments);
    // --help-all too: the options of Qt's GUI it would add exist only once a
    // display is open, and the help opens none.
    if (p.parser.isSet(p.help) || p.parser.isSet(QStringLiteral("help-all")))
        return Answer::help;
    if (p.parser.isSet(p.version))
        return Answer::version;
    return Answer::none;
}

int PanelCommandLine::answer(Answer answer)
{
    Parser p;
    const QString text = answer == Answer::help
        ? p.parser.helpText()
        : QCoreApplication::applicationName() + u' ' + QCoreApplication::applicationVersion() + u'\n';
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
    return 0;
}
