// Every menu drawn against the populated demo engine, at twice its size, the
// way the screenshot renderer takes its pictures, each checked for what only
// its content draws (a colour over a known part). With HARMOVA_MENU_RENDER_DIR
// set the pictures are also written there as PNG files, for looking at them.
#include "MenuTesting.h"
#include "support/FindChild.h"

#include "kit/LW.h"
#include "kit/LWText.h"
#include "menus/AppMixerMenu.h"
#include "menus/AppMixerRow.h"
#include "menus/AudioSourceRow.h"
#include "menus/AudioSourcesMenu.h"
#include "menus/DevicePicker.h"
#include "menus/PresetsMenu.h"
#include "menus/SettingsMenu.h"
#include "menus/SettingsPriorityRow.h"
#include "support/RenderAt2x.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSignalSpy>

#include <algorithm>

namespace {

// The views' children, found as Qt tests find them.
template<class V> QList<AppMixerRow*> rows(const V& view)
{
    // &*view accepts the pointer the test passes. Rows come back in layout order.
    return childrenInLayoutOrder<AppMixerRow>(&*view, nullptr);
}

QList<RunningApp> demoRunningApps()
{
    // Each demo app has a single pid. An invalid colour leaves the icon null, as for Notes, and
    // such apps are skipped by the icon check.
    const auto make = [](std::int64_t pid, const char* bundleId, const char* name, QColor colour) {
        RunningApp app;
        app.pid = pid;
        app.pids = {pid};
        app.name = name;
        app.bundleId = bundleId;
        if (colour.isValid()) {
            QPixmap picture(64, 64);
            picture.fill(Qt::transparent);
            QPainter p(&picture);
            p.setRenderHint(QPainter::Antialiasing);
            p.setBrush(colour);
            p.setPen(Qt::NoPen);
            // The rounded square covers the centre pixel (32, 32) that iconColour samples.
            p.drawRoundedRect(QRectF(4, 4, 56, 56), 14, 14);
            p.end();
            app.icon = QIcon(picture);
        }
        return app;
    };
    return {make(4211, "com.harborlight.music", "Harbor Music", QColor(220, 80, 90)),
            make(6100, "com.parlance.voicechat", "Parlance", QColor(70, 140, 220)),
            make(5120, "org.wavefront.browser", "Wavefront Browser", QColor(240, 170, 60)),
            make(7001, "com.example.notes", "Notes", QColor())};
}

QColor iconColour(const QString& name)
{
    // The demo list is rebuilt here and the named app's icon is sampled at its centre. An unknown
    // name or a null icon yields an invalid colour.
    for (const RunningApp& app : demoRunningApps())
        if (app.name == name && !app.icon.isNull())
            return app.icon.pixmap(64).toImage().pixelColor(32, 32);
    return {};
}

class MenuRenderTest : public MenuTest {
protected:
    // A separate engine and client from the fixture's, with polling off, so reads happen only when
    // this test asks for them.
    FakeEngine demo{0, true};
    ApiClient demoClient{demo.baseURL(), ApiClient::Polling::Off};

    void readDemo()
    {
        bool done = false;
        QObject guard;
        // guard is the connection's context, so the connection dies when readDemo returns and
        // never touches the local done afterwards.
        QObject::connect(&demoClient, &ApiClient::presetsChanged, &guard, [&] { done = true; });
        demoClient.refreshAll();
        // presetsChanged is taken as the sign that refreshAll has finished. The remaining three
        // resources are awaited one by one.
        ASSERT_TRUE(FakeEngine::waitUntil([&] { return done; }, kEventually));
        await(demoClient.fetchAppRoutes());
        await(demoClient.fetchOutputPriority());
        await(demoClient.fetchAvailablePlugins());
    }

    // The view at twice its point size; written out when asked for.
    static QImage render(QWidget& view, const QString& name)
    {
        view.adjustSize();
        QApplication::processEvents();
        // A buffer of twice the size with a pixel ratio of 2 lets render() draw in point
        // coordinates at double density. The black fill stands behind any translucent areas.
        QImage image(view.size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2.0);
        image.fill(Qt::black);
        view.render(&image);
        const QString dir = qEnvironmentVariable("HARMOVA_MENU_RENDER_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            image.save(dir + "/" + name + ".png");
        }
        return image;
    }
};

TEST_F(MenuRenderTest, EveryMenuDrawsAtTwiceItsSize)
{
    readDemo();
    // Pid 4211 is Harbor Music. Pid 9999 matches no demo app, so only one source row can be
    // tapped. fetchStatus lets the client see the change.
    demo.state().edit([](DemoEngine& e) { e.tappedPids = std::vector<std::int64_t>{4211, 9999}; });
    await(demoClient.fetchStatus());

    AppMixerMenu apps(demoClient, nullptr, {}, false);
    apps.setAppSource(&demoRunningApps);
    present(apps);
    ASSERT_TRUE(FakeEngine::waitUntil([&] { return rows(&apps).size() == 4; }, kEventually));
    // Each app's own icon on its own row; the muted app's speaker in red.
    QImage image = render(apps, "apps");
    for (AppMixerRow* row : apps.findChildren<AppMixerRow*>()) {
        SCOPED_TRACE(row->app().name.toStdString());
        const QColor icon = iconColour(row->app().name);
        if (icon.isValid())
            EXPECT_TRUE(drawnOver(image, &apps, row, icon));
        // Red must appear over Parlance's row and must not appear over any other row.
        EXPECT_EQ(drawnOver(image, &apps, row, LW::recRed, 8), row->app().name == "Parlance");
    }

    // The tempo slider's copper fill, and the engine's two preferred outputs.
    SettingsMenu settings(demoClient, 120);
    // The spy exists before present(), so the priority read started by showing the menu is
    // counted.
    QSignalSpy priorityRead(&demoClient, &ApiClient::outputPriorityChanged);
    present(settings);
    ASSERT_TRUE(eventually([&] { return priorityRead.count() > 0; }));
    image = render(settings, "settings");
    EXPECT_TRUE(drawnOver(image, &settings, child<QWidget>(&settings, "tempoSlider"), LW::copper, 8));
    const auto outputs = settings.findChildren<SettingsPriorityRow*>();
    EXPECT_EQ(outputs.size(), 2);
    for (SettingsPriorityRow* row : outputs)
        EXPECT_TRUE(drawnOver(image, &settings, row, LW::textPrimary, 40));

    // Every preset's name, in the text colour.
    PresetsMenu presets(demoClient, nullptr);
    present(presets);
    image = render(presets, "presets");
    const auto presetNames = childrenNamed<LWText>(&presets, "presetName");
    EXPECT_EQ(presetNames.size(), 3);
    for (LWText* name : presetNames)
        EXPECT_TRUE(drawnOver(image, &presets, name, name->color(), 40)) << name->text().toStdString();

    // A copper tick at the end of the tapped app's row, and at the same place
    // of no other row.
    AudioSourcesMenu sources(demoClient, {});
    sources.setAppSource(&demoRunningApps);
    present(sources);
    image = render(sources, "sources");
    const auto sourceRows = sources.findChildren<AudioSourceRow*>();
    ASSERT_EQ(sourceRows.size(), 4);
    const auto tapped =
        std::find_if(sourceRows.begin(), sourceRows.end(), [](auto* row) { return row->pid() == 4211; });
    ASSERT_NE(tapped, sourceRows.end());
    auto* tick = child<QWidget>(*tapped, "checkmark");
    ASSERT_NE(tick, nullptr);
    // The tick's area relative to its row is moved to each row's origin, so the same spot is
    // tested in every row.
    const QRect tickInRow = areaOf(*tapped, tick);
    // For example (200, 120, 60) counts as copper, while grey (128, 128, 128) fails because its
    // channels are equal.
    const auto copperish = [](const QColor& pixel) {
        return pixel.red() > pixel.green() && pixel.green() > pixel.blue() && pixel.red() - pixel.blue() >= 40;
    };
    for (AudioSourceRow* row : sourceRows)
        EXPECT_EQ(drawnIn(image, tickInRow.translated(areaOf(&sources, row).topLeft()), copperish), row == *tapped)
            << row->pid();

    // The black parent stands in as a bar, with a 10-point margin around the capsule.
    QWidget bar;
    bar.setStyleSheet("background: black");
    DevicePicker picker(
        *demoClient.devices(), "usb-studio-2x2", [](const QString&) {}, &bar);
    picker.move(10, 10);
    bar.resize(picker.sizeHint().width() + 20, 46);
    present(bar);
    image = render(picker, "device-picker");
    auto* caption = child<LWText>(&picker, "deviceCaption");
    ASSERT_NE(caption, nullptr);
    EXPECT_TRUE(drawnOver(image, &picker, caption, caption->color(), 40));
    click(&picker);
    ASSERT_TRUE(picker.isMenuShown());
    // The open popover hangs from the picker's window. It is only rendered, not checked.
    render(*child<QWidget>(picker.window(), "deviceMenu"), "device-picker-menu");
}

}  // namespace
