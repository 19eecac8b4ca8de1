// The desktop matches the running panel to its menu entry: the class of the
// program's window on X (WM_CLASS, read with xprop as a dock reads it) is the
// entry's StartupWMClass, and the entry's file is named after it. The program
// runs as a real process on the test's X server, with no session bus and an
// engine address where nothing listens, so nothing else on the machine meets it.
#include "LiveTesting.h"

#include "support/TestPaths.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

// The id of the mapped top-level window titled "Harmova", or "" when there is none.
QString panelWindow()
{
    QProcess search;
    search.start(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                  QStringLiteral("^Harmova$")});
    if (!search.waitForFinished(5000) || search.exitCode() != 0)
        return {};
    return QString::fromUtf8(search.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts).value(0);
}

// A window's WM_CLASS as xprop prints it: its instance and class names.
QStringList windowClass(const QString& window)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("WM_CLASS")});
    if (!xprop.waitForFinished(5000))
        return {};
    QStringList names;
    static const QRegularExpression quoted(QStringLiteral("\"([^\"]*)\""));
    for (const QRegularExpressionMatch& m : quoted.globalMatch(QString::fromUtf8(xprop.readAllStandardOutput())))
        names << m.captured(1);
    return names;
}

TEST(DesktopIdentity, ThePanelWindowsClassIsItsMenuEntrysStartupWMClass)
{
    const QString entryPath = QString::fromUtf8(testPaths::desktopEntry);
    QFile entry(entryPath);
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly)) << entryPath.toStdString();
    QString startupClass;
    for (const QByteArray& line : entry.readAll().split('\n'))
        if (line.startsWith("StartupWMClass="))
            startupClass = QString::fromUtf8(line.mid(int(qstrlen("StartupWMClass=")))).trimmed();
    ASSERT_FALSE(startupClass.isEmpty()) << "the menu entry names no StartupWMClass";
    EXPECT_EQ(QFileInfo(entryPath).completeBaseName(), startupClass) << "the entry's file is named otherwise";

    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LUDWELL_API_URL"), QStringLiteral("http://127.0.0.1:0"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + home.filePath("no-bus"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    program.setProcessEnvironment(env);
    program.start(QString::fromUtf8(testPaths::uiProgram), {});
    ASSERT_TRUE(program.waitForStarted(5000));

    QString window;
    EXPECT_TRUE(waitFor([&] { return !(window = panelWindow()).isEmpty(); }, 20s)) << "the program shows no panel";
    if (!window.isEmpty()) {
        const QStringList names = windowClass(window);
        ASSERT_EQ(names.size(), 2) << "WM_CLASS holds " << names.join(u',').toStdString();
        EXPECT_EQ(names[1].toStdString(), startupClass.toStdString()) << "the window's class";
        EXPECT_EQ(names[0].toStdString(), startupClass.toStdString()) << "the window's instance name";
    }
    program.terminate();
    if (!program.waitForFinished(5000))
        program.kill();
}

}  // namespace
