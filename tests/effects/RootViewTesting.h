// What the root-view and toolbar tests share: an in-process fake engine with a
// client that does not poll (each test reads what it needs), a private
// settings folder (never the user's), waits for the engine's requests, and
// real mouse clicks.
#pragma once

#include "FakeEngine.h"
#include "engine/ApiClient.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

// Where the slider's knob is drawn now, as its style places it.
inline QPoint knobCentre(QSlider* slider)
{
    QStyleOptionSlider opt;
    opt.initFrom(slider);
    opt.orientation = slider->orientation();
    opt.minimum = slider->minimum();
    opt.maximum = slider->maximum();
    opt.sliderPosition = slider->sliderPosition();
    opt.sliderValue = slider->value();
    opt.singleStep = slider->singleStep();
    opt.pageStep = slider->pageStep();
    opt.subControls = QStyle::SC_All;
    return slider->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, slider).center();
}

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

class RootViewTest : public ::testing::Test {
protected:
    RootViewTest()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
    }

    QTemporaryDir m_settingsDir;
    FakeEngine engine{0, true};
    ApiClient client{engine.baseURL(), ApiClient::Polling::Off};

    template <typename F>
    void editEngine(F change)
    {
        engine.state().edit([&](DemoEngine& e) {
            change(e);
            return 0;
        });
    }

    static void await(QCoro::Task<> task) { QCoro::waitFor(std::move(task)); }
    void readStatus() { await(client.fetchStatus()); }

    // Every resource the views read, as one full refresh would.
    void readAll()
    {
        bool done = false;
        QObject guard;
        QObject::connect(&client, &ApiClient::presetsChanged, &guard, [&] { done = true; });
        client.refreshAll();
        ASSERT_TRUE(FakeEngine::waitUntil([&] { return done; }, 5s));
    }

    // Waits until `count` requests reached `path`, then lets pending replies land.
    bool waitForRequests(const QString& path, int count = 1, std::chrono::milliseconds timeout = 3s)
    {
        const bool reached = FakeEngine::waitUntil([&] { return engine.count(path) >= count; }, timeout);
        settle();
        return reached;
    }
    // Gives in-flight requests and their follow-up reads time to finish.
    static void settle() { FakeEngine::waitUntil([] { return false; }, 150ms); }

    QJsonObject lastBody(const QString& path) const
    {
        const auto requests = engine.requests();
        for (auto it = requests.crbegin(); it != requests.crend(); ++it) {
            if (it->path == path)
                return QJsonDocument::fromJson(it->body).object();
        }
        return {};
    }

    // The stored tab as the settings file holds it (invalid when absent).
    static QVariant storedTabSetting()
    {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "Orvane", "Harmova");
        return settings.value("mainTab");
    }
    static void storeTabSetting(const QString& value)
    {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "Orvane", "Harmova");
        settings.setValue("mainTab", value);
        settings.sync();
    }

    static void click(QWidget* widget)
    {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }
    static void showAndWait(QWidget* widget)
    {
        widget->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widget));
    }
};
