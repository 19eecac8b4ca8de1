#include "app/LudwellUIApp.h"

#include "app/AppDelegate.h"
#include "app/PanelCommandLine.h"
#include "app/RenderRequest.h"

#include "platform/DesktopIdentity.h"
#include "platform/SystemLog.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <tuple>

namespace {
QtMessageHandler gQtHandler = nullptr;
bool gHeadless = false;
// While Qt picks its platform: what it says about the ones that did not start.
bool gHolding = false;
QList<std::tuple<QtMsgType, QString, QString>> gHeld;  // type, category, text

void pass(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (gQtHandler)
        gQtHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

void filtered(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (gHolding) {
        gHeld.append({type, QString::fromLatin1(context.category ? context.category : ""), message});
        return;
    }
    // Qt itself raises every tool window and pop-up it shows, and hands size
    // limits to the window system; the offscreen platform has neither operation
    // and says so on every call. The program asks for neither there (see
    // AppDelegate::showPanel), so on that platform these notes carry nothing.
    if (gHeadless && type == QtWarningMsg &&
        (message == QLatin1String("This plugin does not support raise()") ||
         message == QLatin1String("This plugin does not support propagateSizeHints()")))
        return;
    pass(type, context, message);
}

// The platform's name in a QT_QPA_PLATFORM entry ("xcb:arguments").
QString nameOf(const QString& entry)
{
    return entry.section(u':', 0, 0).trimmed().toLower();
}
}  // namespace

QStringList LudwellUIApp::platforms(const QStringList& arguments, const Display& environment)
{
    // Pictures are the same on any platform; off screen they need no display
    // and never flash a window.
    if (RenderRequest::parse(arguments))
        return {QStringLiteral("offscreen")};
    QStringList chosen = environment.qpaPlatform.split(u';', Qt::SkipEmptyParts);
    if (!environment.display.isEmpty())
        chosen << QStringLiteral("xcb");
    if (!environment.waylandDisplay.isEmpty())
        chosen << QStringLiteral("wayland");
    // Where nothing else starts the program still serves the engine's
    // requests, its panel simply never seen.
    chosen << QStringLiteral("offscreen");
    QStringList names, unique;
    for (const QString& entry : chosen) {
        if (names.contains(nameOf(entry)))
            continue;
        names << nameOf(entry);
        unique << entry;
    }
    return unique;
}

int LudwellUIApp::main(int argc, char** argv)
{
    // The whole command line as given: QApplication removes the switches it
    // knows, and the delegate must see what this decision saw.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QCoreApplication::setApplicationName(QStringLiteral("HarmovaUI"));
    QCoreApplication::setApplicationVersion(QStringLiteral(HARMOVA_VERSION));

    // Answered without a display, a window or the engine: a core application
    // object is all Qt's help needs.
    if (const PanelCommandLine::Answer asked = PanelCommandLine::askedFor(arguments);
        asked != PanelCommandLine::Answer::none) {
        QCoreApplication app(argc, argv);
        return PanelCommandLine::answer(asked);
    }

    const Display environment{qEnvironmentVariable("QT_QPA_PLATFORM"), qEnvironmentVariable("DISPLAY"),
                              qEnvironmentVariable("WAYLAND_DISPLAY")};
    const QStringList platforms = LudwellUIApp::platforms(arguments, environment);
    const bool rendering = RenderRequest::parse(arguments).has_value();
    qputenv("QT_QPA_PLATFORM", platforms.join(u';').toLocal8Bit());
    // On X, Qt waits for the server before it paints again where its last
    // shared-memory picture went, which the meters do 30 times a second: a
    // round trip, and two more wake-ups of the program, each time. Their few
    // pixels cost less sent over the connection.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");

    gQtHandler = qInstallMessageHandler(filtered);
    gHolding = true;
    QApplication app(argc, argv);
    gHolding = false;
    const QString platform = QGuiApplication::platformName();
    gHeadless = platform == QLatin1String("offscreen");
    DesktopIdentity::nameApplication();
    QApplication::setQuitOnLastWindowClosed(false);

    const QString wanted = nameOf(platforms.first());
    const bool noDisplay =
        environment.qpaPlatform.isEmpty() && environment.display.isEmpty() && environment.waylandDisplay.isEmpty();
    if (!rendering && noDisplay) {
        SystemLog::write(QStringLiteral("[HarmovaUI] no display; the panel runs off screen"));
    } else if (platform != wanted) {
        // One line for the user: which platform did not start, what Qt said
        // about it, and where the panel is instead.
        QStringList said;
        for (const auto& [type, category, text] : std::as_const(gHeld))
            if (type != QtDebugMsg && type != QtInfoMsg)
                said << text;
        SystemLog::write(
            QStringLiteral("[HarmovaUI] %1 cannot start%2; the panel runs %3")
                .arg(wanted, said.isEmpty() ? QString() : QStringLiteral(" (") + said.join(QStringLiteral("; ")) + u')',
                     gHeadless ? QStringLiteral("off screen") : QStringLiteral("on ") + platform));
    } else {
        for (const auto& [type, category, text] : std::as_const(gHeld)) {
            const QByteArray name = category.toLatin1();
            const QMessageLogContext context(nullptr, 0, nullptr, name.constData());
            pass(type, context, text);
        }
    }
    gHeld.clear();

    // The delegate is never destroyed before the process ends.
    auto* delegate = new AppDelegate(nullptr, &app);
    QTimer::singleShot(0, delegate, [delegate, arguments] { delegate->applicationDidFinishLaunching(arguments); });
    return app.exec();
}
