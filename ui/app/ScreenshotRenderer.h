// Turns the program into a picture generator: builds the main screens off
// screen with the shared engine client, lets them fill with live data for 4 s,
// then writes each once as "<name>.png" (exit 0, or 1 if a file failed) or
// writes a timed series of "main" and "apps" frames (exit 0). PNGs hold the
// views at twice their point size. Used instead of the panel, once per process.
// Main thread only.
#pragma once

#include <QSize>
#include <QString>

#include <cstdint>
#include <optional>

class QWidget;

class ScreenshotRenderer {
public:
    ScreenshotRenderer() = delete;

    // Returns at once; the work goes on on the main thread and ends the
    // program (QCoreApplication::exit with the status).
    static void run(const QString& outputDir, std::int64_t frames, double fps);

    // "<name>-<counter, at least four digits>.png".
    static QString frameFileName(const QString& name, std::int64_t counter);
    // The frame series' timer interval for a rate above 0, in whole
    // milliseconds, kept within what a timer can wait.
    static int frameIntervalMs(double fps);
    // The folder the files go to: the path made absolute against the working directory.
    static QString outputFolder(const QString& outputDir);

    // One screen: its window (off screen) and the view it holds.
    struct Shot {
        QString name;
        QWidget* window = nullptr;
        QWidget* hosting = nullptr;
    };
    // Builds the off-screen window for a view (fitting size when no size is given).
    static Shot makeShot(const QString& name, QWidget* view, std::optional<QSize> size);
    // Renders the shot into a PNG at twice its size; false when no file was written.
    static bool write(const Shot& shot, const QString& path);

private:
    static void capture(const QString& outputDir, std::int64_t frames, double fps);
};
