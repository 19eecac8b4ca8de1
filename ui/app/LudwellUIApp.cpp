#include "app/LudwellUIApp.h"

#include "app/AppDelegate.h"
#include "app/RenderRequest.h"

#include "platform/SystemLog.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

namespace {
QtMessageHandler gQtHandler = nullptr;

// Qt itself raises every tool window and pop-up it shows, and hands size
// limits to the window system; the offscreen platform has neither operation
// and says so on every call. The program asks for neither there (see
// AppDelegate::showPanel), so on that platform these notes carry nothing.
void withoutHeadlessWindowNotes(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg &&
        (message == QLatin1String("This plugin does not support raise()") ||
         message == QLatin1String("This plugin does not support propagateSizeHints()")))
        return;
    if (gQtHandler)
        gQtHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}
}  // namespace

QString LudwellUIApp::forcedPlatform(const QStringList& arguments, const Display& environment)
{
    // Pictures are the same on any platform; off screen they need no display
    // and never flash a window.
    if (RenderRequest::parse(arguments))
        return QStringLiteral("offscreen");
    // Without any display Qt would abort; the program still serves the
    // engine's requests (and its panel is simply never seen).
    if (environment.qpaPlatform.isEmpty() && environment.display.isEmpty() && environment.waylandDisplay.isEmpty())
        return QStringLiteral("offscreen");
    return {};
}

int LudwellUIApp::main(int argc, char** argv)
{
    // The whole command line as given: QApplication removes the switches it
    // knows, and the delegate must see what this decision saw.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    const Display environment{qEnvironmentVariable("QT_QPA_PLATFORM"), qEnvironmentVariable("DISPLAY"),
                              qEnvironmentVariable("WAYLAND_DISPLAY")};
    const QString platform = forcedPlatform(arguments, environment);
    const bool headless = !platform.isEmpty() && !RenderRequest::parse(arguments);
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform.toLatin1());

    QApplication app(argc, argv);
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        gQtHandler = qInstallMessageHandler(withoutHeadlessWindowNotes);
    QApplication::setApplicationName(QStringLiteral("HarmovaUI"));
    QApplication::setQuitOnLastWindowClosed(false);
    if (headless)
        SystemLog::write(QStringLiteral("[HarmovaUI] no display; the panel runs off screen"));

    // The delegate is never destroyed before the process ends.
    auto* delegate = new AppDelegate(nullptr, &app);
    QTimer::singleShot(0, delegate, [delegate, arguments] { delegate->applicationDidFinishLaunching(arguments); });
    return app.exec();
}
