// The driver's internals shared by its three source files: the static driver
// state, the function table and the operations named after its slots.
// Everything lives in static storage for the life of the audio server's process;
// nothing here is exported except the factory.
//
// Real-time rules:
// - doIOOperation runs on the audio server's IO thread: it never allocates and
//   makes one system call per cycle of up to 4096 frames, an fstat of the ring's
//   descriptor, besides ioLock (uncontended: no system call at all).
// - Every other operation runs on the audio server's control threads and may
//   map or unmap the ring.
// - ioLock guards ioRunning, the clock fields, the mapping fields and every read
//   of the mapped ring. The only system call made under it is that fstat, which
//   never blocks; mapping, unmapping and closing happen outside it.
// - The engine may shrink the ring object at any time, and touching a mapped
//   page past the object's end kills the audio server with SIGBUS. So nothing
//   reads or writes the mapping without first finding, under ioLock, that the
//   object still holds the whole record.
#pragma once

#include "VirtualMicSharedRing.h"

#include <CoreAudio/AudioServerPlugIn.h>
#include <CoreFoundation/CoreFoundation.h>
#include <os/lock.h>

#include <syslog.h>

#include <atomic>

#define LUDWELL_LOG(...) syslog(LOG_NOTICE, "[LudwellVirtualMic] " __VA_ARGS__)

// The fixed object tree.
enum : AudioObjectID {
    kObjectIDPlugIn = 1,
    kObjectIDBox = 2,
    kObjectIDDevice = 3,
    kObjectIDStream = 4,
    kObjectIDVolume = 5,
};

inline constexpr UInt32 kZeroTimeStampPeriod = 8192;
inline constexpr Float64 kDefaultSampleRate = 48000.0;

struct DriverState {
    VirtualMicSharedRing* ringMapping;
    os_unfair_lock ioLock;
    bool ioRunning;
    bool ringMapped;
    // Adjusted from several control threads at once, without ioLock.
    std::atomic<UInt32> refCount;
    Float64 hostTicksPerFrame;
    UInt64 anchorHostTime;
    UInt64 periodCount;
    // The mapped object's descriptor, kept open to ask for its current size;
    // valid while ringMapped.
    int ringDescriptor;
};

extern DriverState gDriverState;
extern AudioServerPlugInHostRef gState;
extern AudioServerPlugInDriverInterface gInterface;
extern AudioServerPlugInDriverInterface* gInterfacePtr;

// Mapping routine: maps the engine's ring when the object exists, whatever its
// size, and keeps its descriptor.
void mapRing();
// Unmaps the ring when it is mapped (waits for a read in progress).
void unmapRing();
// The ring's sample rate when the ring is readable and says one, else 48000.
Float64 currentSampleRate();

// Slots of the function table.
HRESULT queryInterface(void* inDriver, REFIID inUUID, LPVOID* outInterface);
ULONG addRef(void* inDriver);
ULONG release(void* inDriver);
OSStatus initialize(AudioServerPlugInDriverRef inDriver, AudioServerPlugInHostRef inHost);
OSStatus createDevice(AudioServerPlugInDriverRef inDriver, CFDictionaryRef inDescription,
                      const AudioServerPlugInClientInfo* inClientInfo, AudioObjectID* outDeviceObjectID);
OSStatus destroyDevice(AudioServerPlugInDriverRef inDriver, AudioObjectID inDeviceObjectID);
OSStatus addDeviceClient(AudioServerPlugInDriverRef inDriver, AudioObjectID inDeviceObjectID,
                         const AudioServerPlugInClientInfo* inClientInfo);
OSStatus removeDeviceClient(AudioServerPlugInDriverRef inDriver, AudioObjectID inDeviceObjectID,
                            const AudioServerPlugInClientInfo* inClientInfo);
OSStatus performDeviceConfigurationChange(AudioServerPlugInDriverRef inDriver, AudioObjectID inDeviceObjectID,
                                          UInt64 inChangeAction, void* inChangeInfo);
OSStatus abortDeviceConfigurationChange(AudioServerPlugInDriverRef inDriver, AudioObjectID inDeviceObjectID,
                                        UInt64 inChangeAction, void* inChangeInfo);
Boolean hasProperty(AudioServerPlugInDriverRef inDriver, AudioObjectID inObjectID, pid_t inClientProcessID,
                    const AudioObjectPropertyAddress* inAddress);
OSStatus isPropertySettable(AudioServerPlugInDriverRef inDriver, AudioObjectID inObjectID, pid_t inClientProcessID,
                            const AudioObjectPropertyAddress* inAddress, Boolean* outIsSettable);
OSStatus getPropertyDataSize(AudioServerPlugInDriverRef inDriver, AudioObjectID inObjectID, pid_t inClientProcessID,
                             const AudioObjectPropertyAddress* inAddress, UInt32 inQualifierDataSize,
                             const void* inQualifierData, UInt32* outDataSize);
OSStatus getPropertyData(AudioServerPlugInDriverRef inDriver, AudioObjectID inObjectID, pid_t inClientProcessID,
                         const AudioObjectPropertyAddress* inAddress, UInt32 inQualifierDataSize,
                         const void* inQualifierData, UInt32 inDataSize, UInt32* outDataSize, void* outData);
OSStatus setPropertyData(AudioServerPlugInDriverRef inDriver, AudioObjectID inObjectID, pid_t inClientProcessID,
                         const AudioObjectPropertyAddress* inAddress, UInt32 inQualifierDataSize,
                         const void* inQualifierData, UInt32 inDataSize, const void* inData);
OSStatus startIO(AudioServerPlugInDriverRef inDriver, AudioObjectID inDeviceObjectID, UInt32 inClientID);
OSStatus stopIO(AudioServerPlugInDriverRef inDriver, AudioObjectID inDeviceObjectID, UInt32 inClientID);
OSStatus getZeroTimeStamp(AudioServerPlugInDriverRef inDriver, AudioObjectID inDeviceObjectID, UInt32 inClientID,
                          Float64* outSampleTime, UInt64* outHostTime, UInt64* outSeed);
OSStatus willDoIOOperation(AudioServerPlugInDriverRef inDriver, AudioObjectID inDeviceObjectID, UInt32 inClientID,
                           UInt32 inOperationID, Boolean* outWillDo, Boolean* outWillDoInPlace);
OSStatus beginIOOperation(AudioServerPlugInDriverRef inDriver, AudioObjectID inDeviceObjectID, UInt32 inClientID,
                          UInt32 inOperationID, UInt32 inIOBufferFrameSize,
                          const AudioServerPlugInIOCycleInfo* inIOCycleInfo);
OSStatus doIOOperation(AudioServerPlugInDriverRef inDriver, AudioObjectID inDeviceObjectID,
                       AudioObjectID inStreamObjectID, UInt32 inClientID, UInt32 inOperationID,
                       UInt32 inIOBufferFrameSize, const AudioServerPlugInIOCycleInfo* inIOCycleInfo,
                       void* ioMainBuffer, void* ioSecondaryBuffer);
OSStatus endIOOperation(AudioServerPlugInDriverRef inDriver, AudioObjectID inDeviceObjectID, UInt32 inClientID,
                        UInt32 inOperationID, UInt32 inIOBufferFrameSize,
                        const AudioServerPlugInIOCycleInfo* inIOCycleInfo);
