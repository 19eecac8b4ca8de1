// What the plug-in picker costs at a power user's size, measured inside one
// process that builds the panel's root view against the demo engine (a
// separate fake-engine process offering N plug-ins):
// - open: pressing "Add effect" until the event loop is idle again;
// - key: typing one letter into the search field, until idle (on an X server
//   a real key press through the server);
// - undo: the Backspace that brings every row back, until idle;
// - steady: the process's CPU use with the client polling and the picker open.
// Figures are CPU time of this whole process.
//   picker-bench [--available N] [--seconds S] [--windows N] [--display offscreen|xvfb|x11]
// Defaults: 5000 plug-ins, 20 s, one window of them, offscreen. With more
// windows, back to back, each is printed and the median judged (a virtual
// machine's host can make one window read far more than the next) (see BenchDisplay.h; on a real X
// server painting costs what users pay).
// Targets: open <= 0.1 s, key and undo <= 0.05 s each, steady <= 4% of one
// core; on an X server key and undo <= 0.03 s, steady <= 2.5%.
#include "BenchDisplay.h"
#include "BenchWindows.h"
#include "EngineProgram.h"
#include "engine/ApiClient.h"
#include "kit/LWAddLabel.h"
#include "panel/MixerView.h"
#include "racks/PluginPickerView.h"
#include "support/TestPaths.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

constexpr double kOpenTarget = 0.1;
constexpr double kKeyTarget = 0.05;
constexpr double kKeyTargetOnX = 0.03;
constexpr double kSteadyTargetPercent = 4.0;
constexpr double kSteadyTargetPercentOnX = 2.5;
constexpr int kRepeats = 5;
constexpr int kIdleMs = 250;

double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Runs the event loop for `ms`, sleeping while there is nothing to do.
void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool waitFor(const std::function<bool()>& condition, int ms = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

// CPU seconds that `step` and everything it causes take: the event loop runs
// on until it has been idle for a while (its layouts, repaints and flushes to
// the display done). The client does not poll during timed steps.
double measure(const std::function<void()>& step)
{
    const double before = processCpuSeconds();
    step();
    spin(kIdleMs);
    return processCpuSeconds() - before;
}

PluginPickerView* openPicker()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* picker = window->findChild<PluginPickerView*>(); picker && picker->isVisible())
            return picker;
    return nullptr;
}

void pressAddEffect(QWidget& root)
{
    // The first rack card's "Add effect" button.
    const auto labels = root.findChildren<LWAddLabel*>();
    for (LWAddLabel* label : labels)
        if (auto* button = qobject_cast<QAbstractButton*>(label->parentWidget()); button && button->isVisible()) {
            button->click();
            return;
        }
}

void key(QWidget* target, int key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
}

// On an X server: the same key as a real key press through the server
// (XTest, by xdotool), timed from a moment before it arrives until idle. The
// helper program starts (and forks from this process) before the clock does.
double measureXKey(QLineEdit* field, const char* keysym)
{
    field->setFocus();  // where the user's click would put it
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"),
                  {QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("key"), QString::fromLatin1(keysym)});
    if (!xdotool.waitForStarted(5000)) {
        std::fprintf(stderr, "picker-bench: xdotool did not start\n");
        return -1;
    }
    spin(100);
    const double before = processCpuSeconds();
    QEventLoop arrived;
    QObject::connect(field, &QLineEdit::textChanged, &arrived, &QEventLoop::quit);
    QTimer::singleShot(5000, &arrived, &QEventLoop::quit);
    arrived.exec();
    spin(kIdleMs);
    const double used = processCpuSeconds() - before;
    xdotool.waitForFinished(5000);
    return used;
}

struct Figures {
    std::vector<double> values;
    double median() const { return medianOf(values); }
    double max() const { return values.empty() ? 0 : *std::max_element(values.begin(), values.end()); }
};

void report(const char* what, const Figures& f, double target)
{
    std::printf("%-6s median %7.4f s  max %7.4f s   (target <= %.2f s)  %s\n", what, f.median(), f.max(), target,
                f.max() <= target ? "ok" : "OVER");
}

}  // namespace

int main(int argc, char** argv)
{
    if (!runUnderOwnXvfbIfAsked(argc, argv))
        return 1;
    const BenchDisplay display = benchDisplay(argc, argv);
    if (display == BenchDisplay::offscreen)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    argc = withoutBenchDisplay(argc, argv);
    // The panel's own fonts, as the built panel finds them beside itself.
    if (qEnvironmentVariableIsEmpty("HARMOVA_FONT_DIR"))
        qputenv("HARMOVA_FONT_DIR", testPaths::fontDir);
    QApplication app(argc, argv);
    int available = 5000;
    int seconds = 20;
    int windows = 1;
    const bool onX = display != BenchDisplay::offscreen;
    const double keyTarget = onX ? kKeyTargetOnX : kKeyTarget;
    const double steadyTarget = onX ? kSteadyTargetPercentOnX : kSteadyTargetPercent;
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--available")
            available = args[i + 1].toInt();
        else if (args[i] == u"--seconds")
            seconds = std::max(1, args[i + 1].toInt());
        else if (args[i] == u"--windows")
            windows = std::max(1, args[i + 1].toInt());
    }

    QProcess engine;
    const QUrl url(startEngineProgram(engine, QString::fromUtf8(testPaths::fakeEngineProgram),
                                      {QStringLiteral("--demo"), QStringLiteral("--port"), QStringLiteral("0"),
                                       QStringLiteral("--available"), QString::number(available)}));
    if (url.isEmpty()) {
        std::fprintf(stderr, "picker-bench: fake-engine did not start\n");
        stopProcess(engine);
        return 1;
    }
    int status = 0;
    {
        // Timed steps: a client that does not poll, so no refresh lands inside a measurement.
        ApiClient quiet(url, ApiClient::Polling::Off);
        quiet.refreshAll();
        if (!waitFor([&] { return quiet.availablePlugins().size() == available && !quiet.racks().isEmpty(); })) {
            std::fprintf(stderr, "picker-bench: the engine's list did not arrive\n");
            engine.kill();
            return 1;
        }
        MixerView root(quiet, MainTab(MainTab::effects));
        root.show();
        spin(300);

        Figures open, type, undo;
        for (int n = 0; n < kRepeats; ++n) {
            open.values.push_back(measure([&] { pressAddEffect(root); }));
            PluginPickerView* picker = openPicker();
            if (!picker) {
                std::fprintf(stderr, "picker-bench: the picker did not open\n");
                status = 1;
                break;
            }
            spin(300);  // the fetch that "Add effect" starts lands
            auto* field = picker->findChild<QLineEdit*>();
            if (display == BenchDisplay::offscreen) {
                type.values.push_back(measure([&] { key(field, Qt::Key_Q, QStringLiteral("q")); }));
                undo.values.push_back(measure([&] { key(field, Qt::Key_Backspace, QString()); }));
            } else {
                type.values.push_back(measureXKey(field, "q"));
                undo.values.push_back(measureXKey(field, "BackSpace"));
            }
            picker->window()->close();
            spin(100);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        std::printf("picker-bench (%s): %d plug-ins, CPU time of this process per step until idle, %d repeats, "
                    "load average %.2f\n",
                    benchDisplayName(display), available, kRepeats, loadAverage());
        report("open", open, kOpenTarget);
        report("key", type, keyTarget);
        report("undo", undo, keyTarget);
    }
    {
        // Steady state: the client polls as in the program, the picker stays open.
        ApiClient polling(url, ApiClient::Polling::Start);
        waitFor([&] { return polling.availablePlugins().size() == available; });
        MixerView root(polling, MainTab(MainTab::effects));
        root.show();
        spin(300);
        pressAddEffect(root);
        spin(3000);
        Figures steady;
        for (int w = 0; w < windows; ++w) {
            const double before = processCpuSeconds();
            QElapsedTimer clock;
            clock.start();
            spin(seconds * 1000);
            steady.values.push_back(100.0 * (processCpuSeconds() - before) / (double(clock.elapsed()) / 1000.0));
        }
        const double percent = steady.median();
        std::printf("steady %6.2f %% of one core with the picker open, %d x %d s (target <= %.1f %%)  %s", percent,
                    windows, seconds, steadyTarget, percent <= steadyTarget ? "ok" : "OVER");
        endWithWindows(steady.values);
        if (!openPicker())
            std::printf("(the picker was not open during the steady run)\n");
    }
    stopProcess(engine);
    return status;
}
