// HarmovaUI's command line as a program meets it: --help and --version print
// on standard output and end with status 0 before any panel, window or file;
// anything the parser does not know (a render switch without valid arguments,
// an unknown option) is ignored and the panel starts. Each case runs the
// program in an empty folder of its own, with an engine of its own that tells
// whether a panel came up, and without a session bus.
#include "FakeEngine.h"
#include "support/TestPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

enum class Outcome { help, version, panel };

struct CommandLineCase {
    const char* name;
    QStringList arguments;
    Outcome outcome;
};

void PrintTo(const CommandLineCase& c, std::ostream* out)
{
    *out << c.name;
}

const CommandLineCase kCases[] = {
    {"Help", {"--help"}, Outcome::help},
    {"ShortHelp", {"-h"}, Outcome::help},
    {"HelpAfterARenderSwitch", {"--render-screenshots", "shots", "--help"}, Outcome::help},
    {"HelpAll", {"--help-all"}, Outcome::help},
    {"Version", {"--version"}, Outcome::version},
    {"ShortVersion", {"-v"}, Outcome::version},
    {"VersionBeforeARenderSwitch", {"--version", "--render-frames", "frames", "2", "30"}, Outcome::version},
    // What the parser cannot read is left to the render switches' own rules.
    {"ARenderSwitchWithANegativeCount", {"--render-frames", "frames", "-3", "10"}, Outcome::panel},
    {"ARenderSwitchAsTheLastArgument", {"--render-screenshots"}, Outcome::panel},
    {"AnUnknownOption", {"--frobnicate"}, Outcome::panel},
};

QStringList filesUnder(const QString& folder)
{
    QStringList files;
    for (QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
         it.hasNext();)
        files << it.next();
    return files;
}

class HarmovaUICommandLine : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(HarmovaUICommandLine, AnswersOnStandardOutputOrStartsThePanel)
{
    const CommandLineCase& c = GetParam();
    const QString program = QString::fromUtf8(testPaths::uiProgram);
    FakeEngine engine;
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LUDWELL_API_URL"), engine.baseURL().toString());
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + home.filePath("no-bus"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(home.path());
    process.start(program, c.arguments);
    ASSERT_TRUE(process.waitForStarted(5000));

    if (c.outcome == Outcome::panel) {
        EXPECT_TRUE(FakeEngine::waitUntil([&] { return engine.count(QStringLiteral("/status")) > 0; }, std::chrono::seconds(20)))
            << "no panel asked the engine";
        EXPECT_EQ(process.state(), QProcess::Running) << process.readAllStandardError().toStdString();
        process.terminate();
        process.waitForFinished(5000);
        EXPECT_FALSE(process.readAllStandardOutput().contains("Usage:"));
        return;
    }

    ASSERT_TRUE(process.waitForFinished(10000)) << "still running";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    const QString output = QString::fromLocal8Bit(process.readAllStandardOutput());
    if (c.outcome == Outcome::version) {
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^HarmovaUI \\d+\\.\\d+\\.\\d+\\n$")).match(output).hasMatch())
            << output.toStdString();
    } else {
        EXPECT_TRUE(output.startsWith(QStringLiteral("Usage: ") + program + QStringLiteral(" [options]\n")))
            << output.toStdString();
        for (const char* option :
             {"--help", "--version", "--render-screenshots <dir>", "--render-frames <dir> <frames> <fps>"})
            EXPECT_TRUE(output.contains(QLatin1String(option))) << "the help leaves out " << option;
    }
    EXPECT_EQ(engine.paths(), QList<QString>{}) << "a panel came up";
    EXPECT_EQ(filesUnder(home.path()), QStringList{}) << "files were written";
}

INSTANTIATE_TEST_SUITE_P(Arguments, HarmovaUICommandLine, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
