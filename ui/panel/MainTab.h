// The panel's two main tabs and the remembered choice between them.
// The remembered tab lives in the user settings (organisation "Orvane",
// application "Harmova", key "mainTab") and is read afresh on every use.
// Main thread only.
#pragma once

#include <QString>
#include <QStringView>

#include <optional>

class MainTab {
public:
    // Declaration order is the order of the tab headings.
    enum Value { mixer, effects };

    constexpr MainTab(Value value) : m_value(value) {}  // NOLINT: implicit on purpose

    // Exactly "mixer" or "effects"; any other text (other case, blanks, empty) is no tab.
    static std::optional<MainTab> fromRawValue(QStringView text);
    QString rawValue() const;
    constexpr Value value() const { return m_value; }

    constexpr bool operator==(const MainTab&) const = default;

    // In-process notification names: "changed" reports a new tab, "select" asks for one.
    // Both carry the tab's raw value as a string object.
    static const QString changed;  // "LudwellMainTabChanged"
    static const QString select;  // "LudwellSelectMainTab"

    // The settings key that holds the remembered tab's raw value.
    static const QString settingsKey;  // "mainTab"

    // The remembered tab: effects only when the setting is exactly the string
    // "effects"; mixer in every other case (no value, another type, any other text).
    static MainTab stored();
    // Remembers the tab for the next launch. Only a root view that remembers
    // its tab calls this, and only when its tab really changes.
    static void store(MainTab tab);

private:
    Value m_value;
};
