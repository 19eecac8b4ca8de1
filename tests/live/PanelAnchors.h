// The panel's controls that pop-ups hang from, as the live tests find them.
#pragma once

#include "kit/LWAddLabel.h"
#include "menus/DevicePicker.h"
#include "racks/RackCard.h"

#include <QString>
#include <QWidget>

// The "Add effect" button of the rack with this id ("mic", "sys").
inline QWidget* addEffectOf(QWidget* panel, const QString& rack)
{
    for (RackCard* card : panel->findChildren<RackCard*>())
        if (card->rack().id == rack)
            if (auto* label = card->findChild<LWAddLabel*>())
                return label->parentWidget();
    return nullptr;
}

// The output-device capsule of the status bar.
inline QWidget* outputDeviceCapsule(QWidget* panel)
{
    return panel->findChild<DevicePicker*>();
}
