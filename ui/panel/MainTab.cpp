#include "panel/MainTab.h"

#include <QSettings>
#include <QVariant>

const QString MainTab::changed = QStringLiteral("LudwellMainTabChanged");
const QString MainTab::select = QStringLiteral("LudwellSelectMainTab");
const QString MainTab::settingsKey = QStringLiteral("mainTab");

namespace {

const QString kMixerRaw = QStringLiteral("mixer");
const QString kEffectsRaw = QStringLiteral("effects");

// The program's own settings file in the user's XDG config folder
// (~/.config/Orvane/Harmova.conf), whatever the application object is named.
QSettings userSettings()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Orvane"),
                     QStringLiteral("Harmova"));
}

}  // namespace

std::optional<MainTab> MainTab::fromRawValue(QStringView text)
{
    if (text == kMixerRaw)
        return MainTab(mixer);
    if (text == kEffectsRaw)
        return MainTab(effects);
    return std::nullopt;
}

QString MainTab::rawValue() const
{
    return m_value == effects ? kEffectsRaw : kMixerRaw;
}

MainTab MainTab::stored()
{
    const QVariant value = userSettings().value(settingsKey);
    // A list or a number in the file must not be coerced into a tab name.
    if (value.typeId() == QMetaType::QString && value.toString() == kEffectsRaw)
        return effects;
    return mixer;
}

void MainTab::store(MainTab tab)
{
    QSettings settings = userSettings();
    settings.setValue(settingsKey, tab.rawValue());
    settings.sync();
}
