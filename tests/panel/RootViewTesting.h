// What the root-view and toolbar tests add to the shared view-test fixture:
// the populated demo engine, a private settings folder (never the user's),
// the children they look at, and where a slider's knob stands.
#pragma once

#include "support/FindChild.h"
#include "support/ViewTesting.h"

#include "kit/LWPopover.h"
#include "kit/LWSlider.h"
#include "panel/EffectsPage.h"
#include "panel/TabHeading.h"

#include <QSettings>
#include <QTemporaryDir>

// Children of the root view and its toolbar that several tests look at. The
// pages and the pop-up exist only in some states; absent, they are null.
template<class V> EffectsPage* effectsPage(const V& view)
{
    return childIfAny<EffectsPage>(&*view, "effectsPage");
}
template<class V> LWPopover* presetsPopover(const V& view)
{
    return childIfAny<LWPopover>(view->window(), "presetsPopover");
}
template<class V> QWidget* appMixer(const V& view)
{
    return childIfAny<QWidget>(&*view, "appMixer");
}
template<class V> TabHeading* tabHeading(const V& view)
{
    return child<TabHeading>(&*view, "tabHeading");
}

// Where the slider's knob is drawn now.
inline QPoint knobCentre(LWSlider* slider)
{
    return slider->knobRect().center().toPoint();
}

class RootViewTest : public ViewTest {
protected:
    RootViewTest() : ViewTest(true)
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
    }

    QTemporaryDir m_settingsDir;

    template<typename F> void editEngine(F change)
    {
        engine.state().edit([&](DemoEngine& e) {
            change(e);
            return 0;
        });
    }

    void readStatus() { await(client.fetchStatus()); }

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
};
