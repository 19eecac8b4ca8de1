#include "app/LudwellUIApp.h"

#include "app/AppDelegate.h"
#include "app/RenderRequest.h"

#include "platform/SystemLog.h"

#include <QApplication>
#include <QTimer>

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
    QApplication::setApplicationName(QStringLiteral("HarmovaUI"));
    QApplication::setQuitOnLastWindowClosed(false);
    if (headless)
        SystemLog::write(QStringLiteral("[HarmovaUI] no display; the panel runs off screen"));

    // The delegate is never destroyed before the process ends.
    auto* delegate = new AppDelegate(nullptr, &app);
    QTimer::singleShot(0, delegate, [delegate, arguments] { delegate->applicationDidFinishLaunching(arguments); });
    return app.exec();
}
