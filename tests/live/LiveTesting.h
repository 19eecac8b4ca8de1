// What the tests on a real X server share: real pointer input through the X
// server (XTest, by xdotool), the pop-up window that is open, and pixel
// checks on what the server really shows in a window.
#pragma once

#include "engine/ApiClient.h"

#include <QAccessible>
#include <QApplication>
#include <QColor>
#include <QCoroTask>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

using namespace std::chrono_literals;

// Spins the event loop until `condition` holds or the time is up.
inline bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 5s)
{
    return QTest::qWaitFor(condition, int(timeout.count()));
}

// Reads everything the panel shows, then the plug-in list, so views built
// afterwards start from the engine's state.
inline bool readEngineState(ApiClient& client)
{
    bool read = false;
    QObject guard;
    QObject::connect(&client, &ApiClient::presetsChanged, &guard, [&] { read = true; });
    client.refreshAll();
    if (!waitFor([&] { return read; }))
        return false;
    QCoro::waitFor(client.fetchAvailablePlugins());
    return true;
}

inline QRect globalRect(const QWidget* widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// A real left click at a screen point: the X server decides which window gets
// it, grabs and pop-ups included.
inline void xClick(QPoint global)
{
    const QStringList args{QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
                           QStringLiteral("click"), QStringLiteral("1")};
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), args);
    ASSERT_TRUE(xdotool.waitForStarted(5000)) << "xdotool is not installed";
    // Keep the event loop running while the server delivers the click.
    ASSERT_TRUE(waitFor([&] { return xdotool.state() == QProcess::NotRunning; }));
    ASSERT_EQ(xdotool.exitCode(), 0);
    QTest::qWait(100);
}

inline void xClick(const QWidget* widget)
{
    ASSERT_NE(widget, nullptr);
    xClick(globalRect(widget).center());
}

// Shows a top-level window and waits until the server has mapped it.
inline void showWindow(QWidget& window)
{
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(50);
}

// The first widget under `root` with this accessible name (and type).
template<typename T = QWidget> T* byAccessibleName(QWidget* root, const QString& name)
{
    for (T* widget : root->findChildren<T*>())
        if (widget->accessibleName() == name && widget->isVisible())
            return widget;
    return nullptr;
}

// What the server shows on the screen where a top-level window is, right now.
inline QImage grabFromServer(const QWidget* window)
{
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QRect at = window->frameGeometry();
    return screen->grabWindow(0, at.x(), at.y(), at.width(), at.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

inline bool isLight(QRgb pixel)
{
    return qRed(pixel) > 170 && qGreen(pixel) > 170 && qBlue(pixel) > 170;
}

// The colour that covers most of the picture.
inline QColor dominantColour(const QImage& image)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y) & 0xffffff];
    QRgb best = 0;
    int bestCount = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > bestCount) {
            best = it.key();
            bestCount = it.value();
        }
    return QColor(best);
}

inline double lightShare(const QImage& image)
{
    qint64 light = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            light += isLight(image.pixel(x, y));
    return image.isNull() ? 0 : double(light) / (double(image.width()) * image.height());
}

// A window that reads dark: mostly near-black, light only where text is.
// `maxLight`: the share of light pixels allowed (text, a hairline frame).
inline void expectDark(const QImage& image, const char* what, double maxLight = 0.2)
{
    ASSERT_FALSE(image.isNull()) << what;
    const QColor dominant = dominantColour(image);
    EXPECT_LT(dominant.lightness(), 60) << what << ": mostly " << dominant.name().toStdString();
    EXPECT_LT(lightShare(image), maxLight) << what << ": light pixels";
}
