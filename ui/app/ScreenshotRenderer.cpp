/*
 * Renders the panel's seven views to PNG files and ends the process. run puts each view in its own
 * frameless window far outside every screen, keeps every window in a static list, and four seconds
 * later capture writes from that list. With fewer than two frames, capture writes one picture per
 * view and exits with 1 if any write failed. Otherwise a precise timer writes numbered pictures of
 * the main and apps views on each tick until the frame count is reached, then exits with 0. Each
 * write lays out its window, resizes it to the view's wanted size (except main and effects), and
 * draws at twice the pixel density.
 */
#include "app/ScreenshotRenderer.h"

#include "app/FloatingPanel.h"

#include "panel/MainTab.h"

#include "engine/ApiClient.h"
#include "kit/LWPanelLook.h"
#include "menus/AppMixerMenu.h"
#include "menus/AudioSourcesMenu.h"
#include "menus/PresetsMenu.h"
#include "menus/SettingsMenu.h"
#include "panel/MixerView.h"
#include "racks/PluginPickerView.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLayout>
#include <QSaveFile>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <climits>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// The windows stay alive until the process ends.
std::vector<ScreenshotRenderer::Shot>& shots()
{
    static std::vector<ScreenshotRenderer::Shot> list;
    return list;
}

bool isFixedSize(const QString& name)
{
    // These two are given FloatingPanel::kContentSize in run, and write keeps that size instead of
    // the view's own.
    return name == QLatin1String("main") || name == QLatin1String("effects");
}

void printLine(const QString& line)
{
    std::fputs(line.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void finish(int status)
{
    // Flushed before the event loop is told to end, so every printed line has reached the reader
    // by the time the process exits.
    std::fflush(stdout);
    QCoreApplication::exit(status);
}

// The size the view asks for, within its own limits (a fixed width wins over
// a narrower hint).
QSize fittingSize(QWidget* view)
{
    view->ensurePolished();
    return QLayout::closestAcceptableSize(view, view->sizeHint());
}

bool canRestack()
{
    // The offscreen platform has no stacking of windows, so lower is asked for only elsewhere.
    return QGuiApplication::platformName() != QLatin1String("offscreen");
}

void layOut(QWidget* window)
{
    window->ensurePolished();
    // Pending layout requests are delivered first, so the layout and the size hint match the
    // view's current content.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (QLayout* layout = window->layout())
        layout->activate();
}

}  // namespace

QString ScreenshotRenderer::frameFileName(const QString& name, std::int64_t counter)
{
    // For example, ("main", 7) gives "main-0007.png"; counters above 9999 simply get more digits.
    return QStringLiteral("%1-%2.png").arg(name).arg(qlonglong(counter), 4, 10, QLatin1Char('0'));
}

int ScreenshotRenderer::frameIntervalMs(double fps)
{
    // For example, 30 fps gives 33.33, rounded to 33 ms; an infinite rate gives 0, a timer that
    // fires as often as the loop allows; a very small rate is capped at INT_MAX.
    const double ms = std::round(1000.0 / fps);
    if (!(ms >= 0))
        return 0;
    return ms > INT_MAX ? INT_MAX : int(ms);
}

QString ScreenshotRenderer::outputFolder(const QString& outputDir)
{
    return QDir::cleanPath(QFileInfo(QDir::current(), outputDir).absoluteFilePath());
}

ScreenshotRenderer::Shot ScreenshotRenderer::makeShot(const QString& name, QWidget* view, std::optional<QSize> size)
{
    auto* window = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    lwUsePanelLook(window);
    window->setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The window's size is set here and before each write, never by the view.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->addWidget(view);

    // Negative sizes from a hint are raised to 0 when the window's geometry is set.
    const QSize content = size ? *size : fittingSize(view);
    // Far outside every screen, behind everything: shown, so the views run
    // their on-screen work (reads, refresh loops), but never seen.
    window->setGeometry(-20000, -20000, std::max(content.width(), 0), std::max(content.height(), 0));
    window->show();
    if (canRestack())
        window->lower();
    return Shot{name, window, view};
}

bool ScreenshotRenderer::write(const Shot& shot, const QString& path)
{
    layOut(shot.window);
    const QSize fitting = fittingSize(shot.hosting);
    // Only a usable size is applied; an empty or negative hint leaves the window's size as it is.
    if (fitting.width() > 0 && fitting.height() > 0 && !isFixedSize(shot.name))
        shot.window->resize(fitting);
    layOut(shot.window);

    const QRect bounds = shot.hosting->rect();
    if (bounds.width() <= 0 || bounds.height() <= 0)
        return false;
    // Twice the logical size with a pixel ratio of 2, so painting in logical coordinates fills it:
    // a 360 by 760 view gives a 720 by 1520 picture.
    QImage image(bounds.size() * 2, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return false;
    image.setDevicePixelRatio(2.0);
    // Anything the view does not paint stays transparent in the picture.
    image.fill(Qt::transparent);
    shot.hosting->render(&image, QPoint(), QRegion(bounds), QWidget::DrawWindowBackground | QWidget::DrawChildren);

    // Written beside the target and moved over it, so a failed write never
    // leaves half a picture under the final name.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (!image.save(&file, "PNG"))
        return false;
    return file.commit();
}

void ScreenshotRenderer::run(const QString& outputDir, std::int64_t frames, double fps)
{
    ApiClient& client = ApiClient::shared();
    auto add = [](const QString& name, QWidget* view, std::optional<QSize> size = std::nullopt) {
        shots().push_back(makeShot(name, view, size));
    };
    const QSize panel = FloatingPanel::kContentSize;
    add(QStringLiteral("main"), new MixerView(MainTab::mixer), panel);
    add(QStringLiteral("effects"), new MixerView(MainTab::effects), panel);
    add(QStringLiteral("apps"), new AppMixerMenu(client, nullptr, {}, false));
    add(QStringLiteral("settings"), new SettingsMenu(client, 120));
    // Shown for good: choosing a preset cannot close it here.
    add(QStringLiteral("presets"), new PresetsMenu(client, [](bool) {}));
    add(QStringLiteral("sources"), new AudioSourcesMenu(client, {}));
    add(QStringLiteral("picker"), new PluginPickerView(client, [](const AvailablePlugin&) {}));

    // Capture runs once, from the event loop, four seconds after the windows are shown, so the
    // views have time to run their reads and refresh loops first.
    QTimer::singleShot(4000, qApp, [outputDir, frames, fps] { capture(outputDir, frames, fps); });
}

void ScreenshotRenderer::capture(const QString& outputDir, std::int64_t frames, double fps)
{
    const QString folder = outputFolder(outputDir);
    QDir().mkpath(folder);  // a failure shows as failed writes
    const QDir dir(folder);

    // A screenshot request always has one frame, so it takes this path.
    if (frames < 2) {
        bool failed = false;
        for (const Shot& shot : shots()) {
            const QString path = dir.filePath(shot.name + QStringLiteral(".png"));
            if (write(shot, path)) {
                printLine(QStringLiteral("wrote ") + path);
            } else {
                printLine(QStringLiteral("FAILED ") + shot.name);
                failed = true;
            }
        }
        finish(failed ? 1 : 0);
        return;
    }

    auto* timer = new QTimer(qApp);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(frameIntervalMs(fps));
    // Shared so that the timer's lambda, which is copied and cannot change its own captures, can
    // count across ticks.
    auto counter = std::make_shared<std::int64_t>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, counter, frames, dir, folder] {
        Q_ASSERT(QThread::currentThread() == qApp->thread());
        for (const Shot& shot : shots()) {
            // Only main and apps are written frame by frame, and a failed write does not stop the
            // run or change its status.
            if (shot.name == QLatin1String("main") || shot.name == QLatin1String("apps"))
                write(shot, dir.filePath(frameFileName(shot.name, *counter)));
        }
        ++*counter;
        // The frame just written had counter - 1 as its number: with frames 3, pictures 0000 to
        // 0002 are written and the third tick stops the timer.
        if (*counter < frames)
            return;
        timer->stop();
        printLine(QStringLiteral("wrote %1 frames to %2").arg(qlonglong(frames)).arg(folder));
        finish(0);
    });
    timer->start();
}
