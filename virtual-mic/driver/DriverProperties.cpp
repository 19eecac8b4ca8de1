// The five audio objects and every property the driver answers, as one table
// that both the size query and the data query read, so the two cannot disagree.

#include "LudwellVirtualMic.h"

#include <cstring>
#include <iterator>

namespace {

// Selectors some clients ask for that have no name of their own here.
constexpr AudioObjectPropertySelector kPropertyCreatorCode = fourCC("crt ");  // answered like lmak
constexpr AudioObjectPropertySelector kPropertyInputBufferList = fourCC("sca#");  // a buffer list
constexpr AudioObjectPropertySelector kPropertyVolumeScalar = fourCC("vol ");  // a scalar

constexpr UInt32 kTerminalTypeMicrophone = 0x200;
// These bounds form the single range reported for available nominal rates. The nominal rate itself
// still comes from the ring.
constexpr Float64 kMinimumSampleRate = 44100.0;
constexpr Float64 kMaximumSampleRate = 192000.0;

// One answer: `size` is what the size query reports; `dataSize` is the room the
// data query needs and the size it reports; `copyBytes` of `bytes` are written.
struct PropertyValue {
    UInt32 size = 0;
    UInt32 dataSize = 0;
    UInt32 copyBytes = 0;
    // Set only by the two device-list producers, so getPropertyData logs those answers after they
    // are copied.
    bool logsDeviceList = false;
    // Sized for the stream description; the static_assert in set rejects any larger type at
    // compile time. The 8-byte alignment matches the doubles and pointers copied in.
    alignas(8) unsigned char bytes[sizeof(AudioStreamBasicDescription)] = {};

    // Copies the bytes and makes all three sizes equal to sizeof(T). Producers that need the sizes
    // to differ change a field afterwards, as streams and inputBufferList do.
    template<typename T> void set(const T& value)
    {
        static_assert(sizeof(T) <= sizeof(bytes));
        std::memcpy(bytes, &value, sizeof(T));
        size = dataSize = copyBytes = sizeof(T);
    }
};

using Producer = void (*)(AudioObjectID object, AudioObjectPropertyScope scope, PropertyValue& value);

// Pairs a selector with its producer. The same row serves every object, and only the producer
// looks at the object or the scope.
struct PropertyEntry {
    AudioObjectPropertySelector selector;
    Producer produce;
};

// Any ID not listed, including the plug-in's own, falls to the default and reports the plug-in
// class.
AudioClassID classOf(AudioObjectID object)
{
    switch (object) {
    case kObjectIDBox:
        return kAudioBoxClassID;
    case kObjectIDDevice:
        return kAudioDeviceClassID;
    case kObjectIDStream:
        return kAudioStreamClassID;
    case kObjectIDVolume:
        return kAudioVolumeControlClassID;
    default:
        return kAudioPlugInClassID;
    }
}

// The volume control has no case here, so it gets the same fallback name as an unknown ID.
CFStringRef nameOf(AudioObjectID object)
{
    switch (object) {
    case kObjectIDPlugIn:
        return CFSTR("Harmova Virtual Mic Plugin");
    case kObjectIDBox:
        return CFSTR("Harmova Virtual Mic Box");
    case kObjectIDDevice:
        return CFSTR("Harmova Mic");
    case kObjectIDStream:
        return CFSTR("Harmova Mic Input");
    default:
        return CFSTR("Unknown");
    }
}

// Ownership runs from plug-in to box, box to device, and device to stream and volume, the last
// only in the input scope. Any other object or scope leaves the value empty, with every size zero.
void ownedObjects(AudioObjectID object, AudioObjectPropertyScope scope, PropertyValue& value)
{
    if (object == kObjectIDPlugIn) {
        value.set(AudioObjectID(kObjectIDBox));
    } else if (object == kObjectIDBox) {
        value.set(AudioObjectID(kObjectIDDevice));
    } else if (object == kObjectIDDevice && scope == kAudioObjectPropertyScopeInput) {
        const AudioObjectID owned[2] = {kObjectIDStream, kObjectIDVolume};
        // Two 4-byte IDs, so all three sizes become 8.
        value.set(owned);
    }
}

// The input scope answers the one stream. Any other scope reports the size of one ID to the size
// query, but the data query needs no room and writes nothing.
void streams(AudioObjectID, AudioObjectPropertyScope scope, PropertyValue& value)
{
    if (scope == kAudioObjectPropertyScopeInput) {
        value.set(AudioObjectID(kObjectIDStream));
    } else {
        value.size = sizeof(AudioObjectID);  // the size query does not look at the scope
    }
}

// The input scope gets one buffer of two interleaved channels with no data pointer. Other scopes
// need room for a whole list in the data query, but only the zero count is written.
void inputBufferList(AudioObjectID, AudioObjectPropertyScope scope, PropertyValue& value)
{
    AudioBufferList list;
    std::memset(&list, 0, sizeof list);
    if (scope == kAudioObjectPropertyScopeInput) {
        list.mNumberBuffers = 1;
        list.mBuffers[0] = AudioBuffer{2, 0, nullptr};
        value.set(list);
    } else {
        value.set(list);
        value.copyBytes = sizeof(list.mNumberBuffers);  // an empty list: only its count
    }
}

// Packed, interleaved stereo of 32-bit floats: 2 channels × 4 bytes gives 8 bytes a frame, and
// each packet is one frame. The rate follows the ring through currentSampleRate, which takes
// ioLock.
AudioStreamBasicDescription streamFormat()
{
    AudioStreamBasicDescription format;
    std::memset(&format, 0, sizeof format);
    format.mSampleRate = currentSampleRate();
    format.mFormatID = kAudioFormatLinearPCM;
    format.mFormatFlags = kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked;
    format.mBytesPerPacket = 8;
    format.mFramesPerPacket = 1;
    format.mBytesPerFrame = 8;
    format.mChannelsPerFrame = 2;
    format.mBitsPerChannel = 32;
    return format;
}

// Reads the flag under ioLock, the same lock under which startIO and stopIO write it.
bool deviceIsRunning()
{
    os_unfair_lock_lock(&gDriverState.ioLock);
    const bool running = gDriverState.ioRunning;
    os_unfair_lock_unlock(&gDriverState.ioLock);
    return running;
}

// Each macro expands to a captureless lambda, which converts to the plain Producer pointer that
// the table stores.
#define CONSTANT_U32(v) [](AudioObjectID, AudioObjectPropertyScope, PropertyValue& value) { value.set(UInt32(v)); }
#define CONSTANT_STRING(s) [](AudioObjectID, AudioObjectPropertyScope, PropertyValue& value) { value.set(CFSTR(s)); }

// Rows are matched on the selector alone, in order, and the first match wins, so a later duplicate
// would never be reached. Strings such as the device UID are therefore answered for whatever
// object is asked.
const PropertyEntry kPropertyTable[] = {
    {kAudioObjectPropertyBaseClass,
     [](AudioObjectID object, AudioObjectPropertyScope, PropertyValue& value) { value.set(classOf(object)); }},
    {kAudioObjectPropertyClass,
     [](AudioObjectID object, AudioObjectPropertyScope, PropertyValue& value) { value.set(classOf(object)); }},
    {kAudioObjectPropertyName,
     [](AudioObjectID object, AudioObjectPropertyScope, PropertyValue& value) { value.set(nameOf(object)); }},
    {kAudioObjectPropertyManufacturer, CONSTANT_STRING("Orvane")},
    {kPropertyCreatorCode, CONSTANT_STRING("Orvane")},
    {kAudioPlugInPropertyBundleID, CONSTANT_STRING("com.orvane.harmova.VirtualMic.driver")},
    {kAudioBoxPropertyBoxUID, CONSTANT_STRING("com.orvane.harmova.VirtualMic.box")},
    {kAudioDevicePropertyDeviceUID, CONSTANT_STRING("com.orvane.harmova.VirtualMic")},
    {kAudioDevicePropertyModelUID, CONSTANT_STRING("com.orvane.harmova.VirtualMic")},
    {kAudioPlugInPropertyDeviceList,
     [](AudioObjectID, AudioObjectPropertyScope, PropertyValue& value) {
         value.set(AudioObjectID(kObjectIDDevice));
         value.logsDeviceList = true;
     }},
    {kAudioBoxPropertyDeviceList,
     [](AudioObjectID, AudioObjectPropertyScope, PropertyValue& value) {
         value.set(AudioObjectID(kObjectIDDevice));
         value.logsDeviceList = true;
     }},
    {kAudioObjectPropertyOwnedObjects, ownedObjects},
    {kAudioDevicePropertyStreams, streams},
    {kPropertyInputBufferList, inputBufferList},
    {kAudioDevicePropertyDeviceIsAlive, CONSTANT_U32(1)},
    {kAudioDevicePropertyDeviceCanBeDefaultDevice, CONSTANT_U32(1)},
    {kAudioStreamPropertyStartingChannel, CONSTANT_U32(1)},
    {kAudioStreamPropertyDirection, CONSTANT_U32(1)},
    {kAudioControlPropertyElement, CONSTANT_U32(1)},
    {kAudioDevicePropertyIsHidden, CONSTANT_U32(0)},
    {kAudioDevicePropertyDeviceIsRunning,
     [](AudioObjectID, AudioObjectPropertyScope, PropertyValue& value) { value.set(UInt32(deviceIsRunning())); }},
    {kAudioControlPropertyScope, CONSTANT_U32(kAudioObjectPropertyScopeInput)},
    {kAudioDevicePropertyTransportType, CONSTANT_U32(kAudioDeviceTransportTypeVirtual)},
    {kAudioStreamPropertyTerminalType, CONSTANT_U32(kTerminalTypeMicrophone)},
    {kAudioDevicePropertyZeroTimeStampPeriod, CONSTANT_U32(kZeroTimeStampPeriod)},
    {kPropertyVolumeScalar,
     [](AudioObjectID, AudioObjectPropertyScope, PropertyValue& value) { value.set(Float32(1.0f)); }},
    {kAudioDevicePropertyNominalSampleRate,
     [](AudioObjectID, AudioObjectPropertyScope, PropertyValue& value) { value.set(currentSampleRate()); }},
    {kAudioDevicePropertyAvailableNominalSampleRates,
     [](AudioObjectID, AudioObjectPropertyScope, PropertyValue& value) {
         // One continuous range from minimum to maximum, not a list of discrete rates.
         value.set(AudioValueRange{kMinimumSampleRate, kMaximumSampleRate});
     }},
    {kAudioStreamPropertyPhysicalFormat,
     [](AudioObjectID, AudioObjectPropertyScope, PropertyValue& value) { value.set(streamFormat()); }},
    {kAudioStreamPropertyVirtualFormat,
     [](AudioObjectID, AudioObjectPropertyScope, PropertyValue& value) { value.set(streamFormat()); }},
};

#undef CONSTANT_U32
#undef CONSTANT_STRING

// A linear scan over the table; a null address or a selector that is not listed yields null.
const PropertyEntry* findProperty(const AudioObjectPropertyAddress* address)
{
    if (address == nullptr)
        return nullptr;
    for (const PropertyEntry& entry : kPropertyTable) {
        if (entry.selector == address->mSelector)
            return &entry;
    }
    return nullptr;
}

// The first steps that the size and the data query share: 'nope' without an
// out-size pointer, else the out size cleared; 'who?' for a selector outside
// the table, else the value produced for this object and scope.
OSStatus produceValue(AudioObjectID object, const AudioObjectPropertyAddress* address, UInt32* outDataSize,
                      PropertyValue& value)
{
    if (outDataSize == nullptr)
        return kAudioHardwareIllegalOperationError;
    *outDataSize = 0;
    const PropertyEntry* entry = findProperty(address);
    if (entry == nullptr)
        return kAudioHardwareUnknownPropertyError;
    entry->produce(object, address->mScope, value);
    return kAudioHardwareNoError;
}

}  // namespace

// Reports every property present on every object. A selector missing from the table then fails
// with the unknown-property error in the size and data queries. The only side effect is logging
// device-list probes.
Boolean hasProperty(AudioServerPlugInDriverRef, AudioObjectID inObjectID, pid_t,
                    const AudioObjectPropertyAddress* inAddress)
{
    if (inAddress != nullptr &&
        (inAddress->mSelector == kAudioPlugInPropertyDeviceList ||
         inAddress->mSelector == kAudioBoxPropertyDeviceList)) {
        LUDWELL_LOG("hasProperty DeviceList oid=%u", unsigned(inObjectID));
    }
    return true;
}

// Nothing is settable, and a null out pointer is simply ignored.
OSStatus isPropertySettable(AudioServerPlugInDriverRef, AudioObjectID, pid_t, const AudioObjectPropertyAddress*,
                            Boolean* outIsSettable)
{
    if (outIsSettable != nullptr)
        *outIsSettable = false;
    return kAudioHardwareNoError;
}

// Only value.size is reported. For streams outside the input scope, this differs from the zero
// that the data query reports.
OSStatus getPropertyDataSize(AudioServerPlugInDriverRef, AudioObjectID inObjectID, pid_t,
                             const AudioObjectPropertyAddress* inAddress, UInt32, const void*, UInt32* outDataSize)
{
    PropertyValue value;
    const OSStatus status = produceValue(inObjectID, inAddress, outDataSize, value);
    if (status != kAudioHardwareNoError)
        return status;
    *outDataSize = value.size;
    return kAudioHardwareNoError;
}

OSStatus getPropertyData(AudioServerPlugInDriverRef, AudioObjectID inObjectID, pid_t,
                         const AudioObjectPropertyAddress* inAddress, UInt32, const void*, UInt32 inDataSize,
                         UInt32* outDataSize, void* outData)
{
    // Room is checked against dataSize rather than copyBytes. An empty buffer list therefore needs
    // room for a full list, although only its count is written.
    PropertyValue value;
    const OSStatus status = produceValue(inObjectID, inAddress, outDataSize, value);
    if (status != kAudioHardwareNoError)
        return status;
    // A missing buffer has no room at all.
    if (inDataSize < value.dataSize || (value.copyBytes > 0 && outData == nullptr)) {
        // On this error, outDataSize stays at the zero that produceValue wrote.
        return kAudioHardwareBadPropertySizeError;
    }
    if (value.copyBytes > 0)
        std::memcpy(outData, value.bytes, value.copyBytes);
    *outDataSize = value.dataSize;
    // Logged only after a successful copy, so a failed size check leaves no log entry.
    if (value.logsDeviceList) {
        LUDWELL_LOG("DeviceList queried: returning device ID %u", unsigned(kObjectIDDevice));
    }
    return kAudioHardwareNoError;
}

// Accepts any write and stores nothing, consistent with isPropertySettable reporting every
// property as not settable.
OSStatus setPropertyData(AudioServerPlugInDriverRef, AudioObjectID, pid_t, const AudioObjectPropertyAddress*, UInt32,
                         const void*, UInt32, const void*)
{
    return kAudioHardwareNoError;
}
