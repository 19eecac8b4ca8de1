// The output-device chooser of the status bar: a small capsule naming the
// device in use; a click opens a popover with "System Default" and every
// device the engine reports. A choice goes to the caller, who talks to the
// engine; the picker itself remembers nothing of it.
// Main thread only.
#pragma once

#include "engine/EngineRecords.h"
#include "kit/LWChoiceList.h"
#include "kit/LWPlainButton.h"

#include <functional>

class LWChoiceMenu;
class LWText;

class DevicePicker : public LWPlainButton {
    Q_OBJECT
public:
    // Receives the chosen device's uid, or "" for "System Default".
    using OnSelect = std::function<void(const QString& uid)>;

    // devices: the engine's output devices (only its list is used, not its
    // `current`); current: uid of the device in use, "" for the system default.
    DevicePicker(DeviceList devices, QString current, OnSelect onSelect, QWidget* parent = nullptr);

    // The caller passes new values whenever the engine reports them.
    void setDevices(DeviceList devices);
    void setCurrent(QString current);
    const DeviceList& devices() const { return m_devices; }
    const QString& current() const { return m_current; }

    // The capsule's caption: the name of the device in use (its uid when the
    // name is empty), or "System Default".
    QString currentName() const;
    static QString currentName(const DeviceList& devices, const QString& current);

    // The popover and whether it is open.
    bool isMenuShown() const;
    void setMenuShown(bool shown);

private:
    void refreshCapsule();
    QList<LWChoice> choices() const;

    DeviceList m_devices;
    QString m_current;
    OnSelect m_onSelect;

    LWText* m_caption = nullptr;
    LWChoiceMenu* m_menu = nullptr;
};
