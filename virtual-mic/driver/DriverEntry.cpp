// How the audio server reaches the driver: the load-time line, the factory, the
// function table with its reference count, initialisation and the device's life.

#include "LudwellVirtualMic.h"

DriverState gDriverState{};
AudioServerPlugInHostRef gState = nullptr;

AudioServerPlugInDriverInterface gInterface = {
    nullptr,
    queryInterface,
    addRef,
    release,
    initialize,
    createDevice,
    destroyDevice,
    addDeviceClient,
    removeDeviceClient,
    performDeviceConfigurationChange,
    abortDeviceConfigurationChange,
    hasProperty,
    isPropertySettable,
    getPropertyDataSize,
    getPropertyData,
    setPropertyData,
    startIO,
    stopIO,
    getZeroTimeStamp,
    willDoIOOperation,
    beginIOOperation,
    doIOOperation,
    endIOOperation,
};

AudioServerPlugInDriverInterface* gInterfacePtr = &gInterface;

__attribute__((constructor)) static void ludwell_plugin_load()
{
    LUDWELL_LOG("Bundle loaded (constructor)");
}

extern "C" __attribute__((visibility("default"))) void* LudwellVirtualMicFactory(CFAllocatorRef,
                                                                                 CFUUIDRef inRequestedTypeUUID)
{
    const bool match = CFEqual(inRequestedTypeUUID, kAudioServerPlugInTypeUUID);
    LUDWELL_LOG("Factory called, typeID match=%d", match ? 1 : 0);
    return match ? &gInterfacePtr : nullptr;
}

HRESULT queryInterface(void* inDriver, REFIID inUUID, LPVOID* outInterface)
{
    LUDWELL_LOG("queryInterface called");
    if (outInterface == nullptr)
        return E_POINTER;

    CFUUIDRef requested = CFUUIDCreateFromUUIDBytes(nullptr, inUUID);
    const bool known = CFEqual(requested, kAudioServerPlugInDriverInterfaceUUID) || CFEqual(requested, IUnknownUUID);
    if (requested != nullptr)
        CFRelease(requested);

    if (!known) {
        *outInterface = nullptr;
        return E_NOINTERFACE;
    }
    *outInterface = inDriver;
    gDriverState.refCount.fetch_add(1, std::memory_order_relaxed);
    return S_OK;
}

// The count only reports: the driver lives in static storage and is never freed.
// Since nothing is decided on it, relaxed order is enough; atomic it must be, as
// several control threads add and drop references at once.
ULONG addRef(void*)
{
    return gDriverState.refCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

ULONG release(void*)
{
    return gDriverState.refCount.fetch_sub(1, std::memory_order_relaxed) - 1;
}

OSStatus initialize(AudioServerPlugInDriverRef, AudioServerPlugInHostRef inHost)
{
    // A second initialisation must not leak the mapping the first one made.
    unmapRing();
    // Field by field: the count is atomic and set on its own below.
    gDriverState.ringMapping = nullptr;
    gDriverState.ioLock = OS_UNFAIR_LOCK_INIT;
    gDriverState.ioRunning = false;
    gDriverState.ringMapped = false;
    gDriverState.ringDescriptor = -1;
    gDriverState.hostTicksPerFrame = 0.0;
    gDriverState.anchorHostTime = 0;
    gDriverState.periodCount = 0;
    gState = inHost;
    gDriverState.refCount.store(1, std::memory_order_relaxed);
    mapRing();
    LUDWELL_LOG("initialize called, host=%p", static_cast<const void*>(inHost));
    return kAudioHardwareNoError;
}

// The device always exists; creating it only tells the audio server its ID.
OSStatus createDevice(AudioServerPlugInDriverRef, CFDictionaryRef, const AudioServerPlugInClientInfo*,
                      AudioObjectID* outDeviceObjectID)
{
    if (outDeviceObjectID != nullptr)
        *outDeviceObjectID = kObjectIDDevice;
    return kAudioHardwareNoError;
}

OSStatus destroyDevice(AudioServerPlugInDriverRef, AudioObjectID)
{
    unmapRing();
    return kAudioHardwareNoError;
}

OSStatus addDeviceClient(AudioServerPlugInDriverRef, AudioObjectID, const AudioServerPlugInClientInfo*)
{
    return kAudioHardwareNoError;
}

OSStatus removeDeviceClient(AudioServerPlugInDriverRef, AudioObjectID, const AudioServerPlugInClientInfo*)
{
    return kAudioHardwareNoError;
}

OSStatus performDeviceConfigurationChange(AudioServerPlugInDriverRef, AudioObjectID, UInt64, void*)
{
    return kAudioHardwareNoError;
}

OSStatus abortDeviceConfigurationChange(AudioServerPlugInDriverRef, AudioObjectID, UInt64, void*)
{
    return kAudioHardwareNoError;
}
