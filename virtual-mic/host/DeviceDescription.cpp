/*
 * Reads the driver's device description by calling its property getter directly through the loaded
 * bundle's function table, as a client with this process's ID. The device's name and UID are
 * required, and so are its input stream, its nominal rate and the stream's virtual format. The
 * manufacturer is read but may be missing. The first missing or unusable value stops the read with
 * a message.
 */
#include "DeviceDescription.h"

#include "DriverBundle.h"

#include <unistd.h>

#include <cmath>
#include <cstring>

namespace {

template<typename T>
bool readProperty(DriverBundle& bundle, AudioObjectID object, AudioObjectPropertySelector selector,
                  AudioObjectPropertyScope scope, T& out)
{
    // Each read asks for the main element and passes no qualifier.
    const AudioObjectPropertyAddress address{selector, scope, kAudioObjectPropertyElementMain};
    UInt32 size = 0;
    const OSStatus status =
        bundle.api().GetPropertyData(bundle.driver(), object, getpid(), &address, 0, nullptr, sizeof(T), &size, &out);
    // Succeeds only when the driver wrote exactly sizeof(T) bytes, so a shorter or longer answer
    // counts as missing.
    return status == kAudioHardwareNoError && size == sizeof(T);
}

bool readString(DriverBundle& bundle, AudioObjectID object, AudioObjectPropertySelector selector, std::string& out)
{
    CFStringRef string = nullptr;
    if (!readProperty(bundle, object, selector, kAudioObjectPropertyScopeGlobal, string) || string == nullptr)
        return false;
    // CFStringGetCStringPtr may answer null when the text is not directly available as UTF-8; then
    // out is left as it was.
    const char* bytes = CFStringGetCStringPtr(string, kCFStringEncodingUTF8);
    if (bytes != nullptr)
        out.assign(bytes, size_t(CFStringGetLength(string)));
    // The string is released here after its bytes are copied.
    CFRelease(string);
    return !out.empty();
}

}  // namespace

std::optional<DeviceDescription> DeviceDescription::read(DriverBundle& bundle, AudioObjectID device, std::string& error)
{
    DeviceDescription d;
    // The name and the UID are required; a missing one ends the read at once.
    if (!readString(bundle, device, kAudioObjectPropertyName, d.name)) {
        error = "the driver names no device";
        return std::nullopt;
    }
    if (!readString(bundle, device, kAudioDevicePropertyDeviceUID, d.uid)) {
        error = "the driver gives its device no UID";
        return std::nullopt;
    }
    // The manufacturer's result is ignored, so an absent one leaves an empty string.
    readString(bundle, device, kAudioObjectPropertyManufacturer, d.manufacturer);
    // The buffer holds one AudioObjectID, so the read succeeds only when the driver reports
    // exactly one ID's worth of bytes.
    if (!readProperty(bundle, device, kAudioDevicePropertyStreams, kAudioObjectPropertyScopeInput, d.stream)) {
        error = "the driver's device has no input stream";
        return std::nullopt;
    }
    Float64 rate = 0.0;
    // The negated range test also rejects NaN, which fails both comparisons.
    if (!readProperty(bundle, device, kAudioDevicePropertyNominalSampleRate, kAudioObjectPropertyScopeGlobal, rate) ||
        !(rate >= 1.0 && rate <= 1e6)) {
        error = "the driver's device has no usable nominal sample rate";
        return std::nullopt;
    }
    // Rounds to the nearest whole rate, e.g. 44100.4 gives 44100.
    d.sampleRate = uint32_t(std::lround(rate));
    AudioStreamBasicDescription format;
    std::memset(&format, 0, sizeof format);
    if (!readProperty(bundle, d.stream, kAudioStreamPropertyVirtualFormat, kAudioObjectPropertyScopeInput, format)) {
        error = "the driver's stream has no format";
        return std::nullopt;
    }
    // For 2 channels this needs mBytesPerFrame 8, which is what interleaved frames use; one
    // channel per buffer would give 4.
    const bool float32 = format.mFormatID == kAudioFormatLinearPCM && (format.mFormatFlags & kAudioFormatFlagIsFloat) &&
        format.mBitsPerChannel == 32 && format.mChannelsPerFrame >= 1 && format.mChannelsPerFrame <= 64 &&
        format.mBytesPerFrame == 4 * format.mChannelsPerFrame;
    if (!float32) {
        error = "the driver's stream format is not interleaved 32-bit float";
        return std::nullopt;
    }
    d.channels = format.mChannelsPerFrame;
    return d;
}
