// What the driver says about its device, read through its property calls: the
// names PipeWire shows, the stream that input goes through and the format of
// its frames. The host publishes these and writes none of them itself.
// Main thread only.
#pragma once

#include <CoreAudio/AudioServerPlugIn.h>

#include <cstdint>
#include <optional>
#include <string>

class DriverBundle;

struct DeviceDescription {
    std::string name;  // 'lnam': what users pick
    std::string uid;  // 'uid ': how programs find the device
    std::string manufacturer;  // 'lmak'
    AudioObjectID stream = kAudioObjectUnknown;  // 'stm#', input scope
    uint32_t sampleRate = 0;  // 'nsrt'
    uint32_t channels = 0;  // 'sfmt'

    // Reads the device's properties. On failure answers nullopt and sets
    // `error` to what the driver did not say or said in a form the host cannot
    // publish (the host delivers 32-bit float interleaved frames only).
    static std::optional<DeviceDescription> read(DriverBundle& bundle, AudioObjectID device, std::string& error);
};
