// Finding an output device by its uid in the engine's device list: the first
// entry with that uid, in the engine's order, or null. Each view says what it
// shows when there is none. Any thread; the list must outlive the result.
#pragma once

#include "engine/EngineRecords.h"

#include <optional>

inline const DeviceList::Device* deviceWithUid(const DeviceList& list, const QString& uid)
{
    for (const DeviceList::Device& device : list.devices)
        if (device.uid == uid)
            return &device;
    return nullptr;
}

inline const DeviceList::Device* deviceWithUid(const std::optional<DeviceList>& list, const QString& uid)
{
    return list ? deviceWithUid(*list, uid) : nullptr;
}
