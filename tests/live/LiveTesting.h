// What the tests on a real X server share: real pointer input through the X
// server (XTest, by xdotool), the pop-up window that is open, pixel checks on
// what the server really shows, and a Wayland compositor nested in the server.
#pragma once

#include "engine/ApiClient.h"

#include <QAccessible>
#include <QApplication>
#include <QColor>
#include <QCoroTask>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <vector>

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

// Runs xdotool with these arguments to its end, the event loop turning.
inline void xdotool(const QStringList& args)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), args);
    ASSERT_TRUE(process.waitForStarted(5000)) << "xdotool is not installed";
    ASSERT_TRUE(waitFor([&] { return process.state() == QProcess::NotRunning; }));
    ASSERT_EQ(process.exitCode(), 0);
}

// A screen point as xdotool's two coordinate arguments.
inline QStringList xPoint(QPoint p)
{
    return {QString::number(p.x()), QString::number(p.y())};
}

// A real left-button drag from one screen point to another, in small steps
// as a hand would move.
inline void xDrag(QPoint from, QPoint to)
{
    xdotool(QStringList{QStringLiteral("mousemove")} + xPoint(from) + QStringList{QStringLiteral("mousedown"), "1"});
    QTest::qWait(100);
    for (int step = 1; step <= 10; ++step) {
        xdotool(QStringList{QStringLiteral("mousemove")} + xPoint(from + (to - from) * step / 10));
        QTest::qWait(20);
    }
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    QTest::qWait(200);
}

// A real left click at a screen point: the X server decides which window gets
// it, grabs and pop-ups included.
inline void xClick(QPoint global)
{
    xdotool({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
             QStringLiteral("click"), QStringLiteral("1")});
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

// The whole X screen as the server shows it now.
inline QImage grabScreen()
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

// The bounding box of the rows and columns that hold at least `minRun`
// marked pixels: small marks elsewhere (a meter, the pointer) do not count.
inline QRect markedArea(QSize size, const std::function<bool(int x, int y)>& marked, int minRun)
{
    int top = -1, bottom = -1, left = -1, right = -1;
    std::vector<int> perColumn(size.width(), 0);
    for (int y = 0; y < size.height(); ++y) {
        int count = 0;
        for (int x = 0; x < size.width(); ++x)
            if (marked(x, y)) {
                ++count;
                ++perColumn[x];
            }
        if (count >= minRun) {
            top = top < 0 ? y : top;
            bottom = y;
        }
    }
    for (int x = 0; x < size.width(); ++x)
        if (perColumn[x] >= minRun) {
            left = left < 0 ? x : left;
            right = x;
        }
    return top < 0 || left < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// The panel (and its pop-ups) on a coloured desktop: what is black.
inline QRect blackArea(const QImage& image)
{
    return markedArea(
        image.size(),
        [&](int x, int y) {
            const QRgb p = image.pixel(x, y);
            return qRed(p) < 12 && qGreen(p) < 12 && qBlue(p) < 12;
        },
        100);
}

// Openbox managing this test's X server: frames with a title bar, placement
// and moves by the window manager, as on a user's desktop. Stops with the
// object.
class WindowManager {
public:
    WindowManager() = default;
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;
    ~WindowManager()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }

    // False (with the reason in `error`) when openbox is missing or does not
    // take the screen.
    bool start(QString& error)
    {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        if (!m_process.waitForStarted(5000)) {
            error = QStringLiteral("openbox is not installed");
            return false;
        }
        // A manager that took the screen names its check window on the root.
        const bool managing = waitFor(
            [&] {
                QProcess prop;
                prop.start(QStringLiteral("xprop"),
                           {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
                return m_process.state() != QProcess::Running ||
                    (prop.waitForFinished(5000) && prop.readAllStandardOutput().contains("window id"));
            },
            20s);
        if (!managing || m_process.state() != QProcess::Running) {
            error = QStringLiteral("openbox did not start: ") + QString::fromLocal8Bit(m_process.readAll());
            return false;
        }
        // It names that window before it manages any: a window shown in
        // between may be left unmapped for good. Ready once a probe window
        // shown (again, while none is framed) has its frame.
        QWindow probe;
        probe.resize(16, 16);
        const bool ready = waitFor(
            [&] {
                if (!probe.frameMargins().isNull())
                    return true;
                probe.hide();
                probe.show();
                return waitFor([&] { return !probe.frameMargins().isNull(); }, 1s);
            },
            20s);
        if (!ready) {
            error = QStringLiteral("openbox manages no window: ") + QString::fromLocal8Bit(m_process.readAll());
            return false;
        }
        return true;
    }

private:
    QProcess m_process;
};

// Weston, the reference Wayland compositor, in a window that covers this
// test's X screen (its X11 back end): Wayland clients get real pointer input
// through the X server, and what they show is on the X screen. A desktop of
// one colour, no panel of its own, never locked. Stops with the object.
class NestedWeston {
public:
    NestedWeston() = default;
    NestedWeston(const NestedWeston&) = delete;
    NestedWeston& operator=(const NestedWeston&) = delete;
    ~NestedWeston()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }

    // False (with the reason in `error`) when Weston is missing or does not start.
    bool start(QString& error)
    {
        const QSize size = QGuiApplication::primaryScreen()->size();
        QFile config(m_dir.filePath(QStringLiteral("weston.ini")));
        if (!m_dir.isValid() || !config.open(QIODevice::WriteOnly)) {
            error = QStringLiteral("no temporary folder");
            return false;
        }
        config.write("[core]\nidle-time=0\n[shell]\nbackground-color=0xff406080\npanel-position=none\nlocking=false\n");
        config.close();
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral("weston"),
                        {QStringLiteral("--backend=x11-backend.so"), QStringLiteral("--use-pixman"),
                         QStringLiteral("--config=") + config.fileName(), QStringLiteral("--socket=") + socket(),
                         QStringLiteral("--width=%1").arg(size.width()),
                         QStringLiteral("--height=%1").arg(size.height()), QStringLiteral("--debug")});
        if (!m_process.waitForStarted(5000)) {
            error = QStringLiteral("weston is not installed");
            return false;
        }
        const bool up = waitFor(
            [&] { return QFile::exists(m_dir.filePath(socket())) || m_process.state() != QProcess::Running; }, 20s);
        if (!up || m_process.state() != QProcess::Running) {
            error = QStringLiteral("weston did not start: ") + QString::fromLocal8Bit(m_process.readAll());
            return false;
        }
        // Its output window is mapped once the desktop is drawn.
        waitFor([] { return grabScreen().pixel(4, 4) == qRgb(0x40, 0x60, 0x80); }, 10s);
        return true;
    }

    static QString socket() { return QStringLiteral("harmova-live"); }
    QString runtimeDir() const { return m_dir.path(); }

    // A client's environment: the compositor's socket beside the X display.
    void addTo(QProcessEnvironment& env) const
    {
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir());
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), socket());
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
};
