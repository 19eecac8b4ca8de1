// Every menu drawn against the populated demo engine, at twice its size, the
// way the screenshot renderer takes its pictures. With HARMOVA_MENU_RENDER_DIR
// set the pictures are also written there as PNG files, for looking at them.
#include "MenuTesting.h"
#include "support/FindChild.h"

#include "menus/AppMixerMenu.h"
#include "menus/AppMixerRow.h"
#include "menus/AudioSourcesMenu.h"
#include "menus/DevicePicker.h"
#include "menus/PresetsMenu.h"
#include "menus/SettingsMenu.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPixmap>

namespace {

// The views' children, found as Qt tests find them.
template <class V>
QList<AppMixerRow*> rows(const V& view) { return childrenInLayoutOrder<AppMixerRow>(&*view, nullptr); }

QList<RunningApp> demoRunningApps()
{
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

class MenuRenderTest : public MenuTest {
protected:
    FakeEngine demo{0, true};
    ApiClient demoClient{demo.baseURL(), ApiClient::Polling::Off};

    void readDemo()
    {
        bool done = false;
        QObject guard;
        QObject::connect(&demoClient, &ApiClient::presetsChanged, &guard, [&] { done = true; });
        demoClient.refreshAll();
        ASSERT_TRUE(FakeEngine::waitUntil([&] { return done; }, 5s));
        await(demoClient.fetchAppRoutes());
        await(demoClient.fetchOutputPriority());
        await(demoClient.fetchAvailablePlugins());
    }

    // The view at twice its point size; written out when asked for.
    static QImage render(QWidget& view, const QString& name)
    {
        view.adjustSize();
        QApplication::processEvents();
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
    demo.state().edit([](DemoEngine& e) { e.tappedPids = std::vector<std::int64_t>{4211, 9999}; });
    await(demoClient.fetchStatus());

    AppMixerMenu apps(demoClient, nullptr, {}, false);
    apps.setAppSource(&demoRunningApps);
    present(apps);
    ASSERT_TRUE(FakeEngine::waitUntil([&] { return rows(&apps).size() == 4; }, 3s));
    settle(300ms);
    QImage image = render(apps, "apps");
    EXPECT_EQ(image.width(), 2 * AppMixerMenu::kStandaloneWidth);

    SettingsMenu settings(demoClient, 120);
    present(settings);
    settle();
    image = render(settings, "settings");
    EXPECT_EQ(image.width(), 480);

    PresetsMenu presets(demoClient, nullptr);
    present(presets);
    image = render(presets, "presets");
    EXPECT_EQ(image.width(), 480);

    AudioSourcesMenu sources(demoClient, {});
    sources.setAppSource(&demoRunningApps);
    present(sources);
    image = render(sources, "sources");
    EXPECT_EQ(image.width(), 520);

    QWidget bar;
    bar.setStyleSheet("background: black");
    DevicePicker picker(*demoClient.devices(), "usb-studio-2x2", [](const QString&) {}, &bar);
    picker.move(10, 10);
    bar.resize(picker.sizeHint().width() + 20, 46);
    present(bar);
    image = render(picker, "device-picker");
    EXPECT_EQ(image.height(), 52);
    click(&picker);
    ASSERT_TRUE(picker.isMenuShown());
    render(*child<QWidget>(picker.window(), "deviceMenu"), "device-picker-menu");
}

}  // namespace
