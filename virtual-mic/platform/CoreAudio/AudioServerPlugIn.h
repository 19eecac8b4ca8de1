// Linux stand-in for the audio-server driver plug-in interface: the driver's
// function table, the records the audio server passes through it, the status
// codes and the four-character selectors this driver answers. Field order,
// widths and argument types follow the platform's ABI so a driver written
// against them builds unchanged there. Declarations only; nothing here runs.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <sys/types.h>

// Object, class, selector, scope, element and format values are all plain 32-bit integers, and the
// enums below give most of them four-character codes.
typedef UInt32 AudioObjectID;
typedef UInt32 AudioClassID;
typedef UInt32 AudioObjectPropertySelector;
typedef UInt32 AudioObjectPropertyScope;
typedef UInt32 AudioObjectPropertyElement;
typedef UInt32 AudioFormatID;
typedef UInt32 AudioFormatFlags;

// Builds a four-character code as the platform spells them: 'abcd' in source.
constexpr UInt32 fourCC(const char (&code)[5])
{
    // Each character is cast to UInt8 before widening so a byte of 0x80 or more is not
    // sign-extended. fourCC("abcd") is 0x61626364, with the first character in the top byte.
    return (UInt32(UInt8(code[0])) << 24) | (UInt32(UInt8(code[1])) << 16) | (UInt32(UInt8(code[2])) << 8) |
        UInt32(UInt8(code[3]));
}

// ---- Records ---------------------------------------------------------------

struct AudioObjectPropertyAddress {
    // Selector, scope and element together name one property of one object.
    AudioObjectPropertySelector mSelector;
    AudioObjectPropertyScope mScope;
    AudioObjectPropertyElement mElement;
};

// For packed linear PCM, bytes per frame is channels times bits per channel over eight: 2 channels
// of 32-bit float give 8 bytes per frame and, at one frame per packet, 8 bytes per packet.
struct AudioStreamBasicDescription {
    Float64 mSampleRate;
    AudioFormatID mFormatID;
    AudioFormatFlags mFormatFlags;
    UInt32 mBytesPerPacket;
    UInt32 mFramesPerPacket;
    UInt32 mBytesPerFrame;
    UInt32 mChannelsPerFrame;
    UInt32 mBitsPerChannel;
    UInt32 mReserved;
};
// One Float64 and eight UInt32 fields give 8 + 32 = 40 bytes with no padding, so a field added or
// resized here fails the build instead of shifting offsets.
static_assert(sizeof(AudioStreamBasicDescription) == 40);

struct AudioValueRange {
    Float64 mMinimum;
    Float64 mMaximum;
};
// Two Float64 fields, 16 bytes, no padding.
static_assert(sizeof(AudioValueRange) == 16);

// mDataByteSize counts the bytes at mData, not frames or samples.
struct AudioBuffer {
    UInt32 mNumberChannels;
    UInt32 mDataByteSize;
    void* mData;
};

struct AudioBufferList {
    UInt32 mNumberBuffers;
    // Only one record is declared; mNumberBuffers says how many AudioBuffer records actually
    // follow in the memory a caller passes.
    AudioBuffer mBuffers[1];
};
// On a 64-bit target the pointer in AudioBuffer aligns it to 8, so 4 bytes of padding follow
// mNumberBuffers: 8 + 16 = 24.
static_assert(sizeof(AudioBufferList) == 24);

// Six SInt16 and three UInt32 fields make 24 bytes at 4-byte alignment, which the 64-byte
// AudioTimeStamp below depends on.
struct SMPTETime {
    SInt16 mSubframes;
    SInt16 mSubframeDivisor;
    UInt32 mCounter;
    UInt32 mType;
    UInt32 mFlags;
    SInt16 mHours;
    SInt16 mMinutes;
    SInt16 mSeconds;
    SInt16 mFrames;
};

struct AudioTimeStamp {
    Float64 mSampleTime;
    UInt64 mHostTime;
    Float64 mRateScalar;
    UInt64 mWordClockTime;
    SMPTETime mSMPTETime;
    UInt32 mFlags;
    UInt32 mReserved;
};
// Four 8-byte fields, the 24-byte SMPTETime and two UInt32 give 32 + 24 + 8 = 64.
static_assert(sizeof(AudioTimeStamp) == 64);

struct AudioServerPlugInIOCycleInfo {
    UInt64 mIOCycleCounter;
    UInt32 mNominalIOBufferFrameSize;
    AudioTimeStamp mInputTime;
    AudioTimeStamp mOutputTime;
    AudioTimeStamp mMainHostTime;
    // Host clock ticks per sample frame: with this program's nanosecond host clock at 48000 Hz it
    // is about 20833.3.
    Float64 mDeviceHostTicksPerFrame;
};

struct AudioServerPlugInClientInfo {
    // mClientID is the value later passed as inClientID to StartIO, StopIO and the IO calls.
    UInt32 mClientID;
    pid_t mProcessID;
    Boolean mIsNativeEndian;
    CFStringRef mBundleID;
};

// The audio server's side of the conversation; this driver keeps the reference
// and never calls it, so its table stays opaque here.
struct AudioServerPlugInHostInterface;
// A pointer to an opaque const struct: code here can store and pass it but reach none of its
// members.
typedef const AudioServerPlugInHostInterface* AudioServerPlugInHostRef;

struct AudioServerPlugInDriverInterface;
// A double pointer in the plug-in COM style: the driver object begins with a pointer to this
// table, so a slot is called as (*ref)->Initialize(ref, host).
typedef AudioServerPlugInDriverInterface** AudioServerPlugInDriverRef;

// ---- The driver's function table, slots in the platform's order -------------

struct AudioServerPlugInDriverInterface {
    // The first slot is padding in the COM layout. The three after it are the IUnknown calls and
    // take the object as a plain void pointer.
    void* _reserved;
    // inUUID arrives by value as UUID bytes. On a match the driver stores itself in outInterface;
    // otherwise it answers E_NOINTERFACE.
    HRESULT (*QueryInterface)(void* inDriver, REFIID inUUID, LPVOID* outInterface);
    ULONG (*AddRef)(void* inDriver);
    ULONG (*Release)(void* inDriver);
    // inHost is the audio server's side, kept for the driver's lifetime. Every later slot takes
    // the same driver ref.
    OSStatus (*Initialize)(AudioServerPlugInDriverRef inDriver, AudioServerPlugInHostRef inHost);
    // The new device's object ID comes back through outDeviceObjectID.
    OSStatus (*CreateDevice)(AudioServerPlugInDriverRef inDriver, CFDictionaryRef inDescription,
                             const AudioServerPlugInClientInfo* inClientInfo, AudioObjectID* outDeviceObjectID);
    OSStatus (*DestroyDevice)(AudioServerPlugInDriverRef inDriver, AudioObjectID inDeviceObjectID);
    OSStatus (*AddDeviceClient)(AudioServerPlugInDriverRef inDriver, AudioObjectID inDeviceObjectID,
                                const AudioServerPlugInClientInfo* inClientInfo);
    OSStatus (*RemoveDeviceClient)(AudioServerPlugInDriverRef inDriver, AudioObjectID inDeviceObjectID,
                                   const AudioServerPlugInClientInfo* inClientInfo);
    OSStatus (*PerformDeviceConfigurationChange)(AudioServerPlugInDriverRef inDriver, AudioObjectID inDeviceObjectID,
                                                 UInt64 inChangeAction, void* inChangeInfo);
    OSStatus (*AbortDeviceConfigurationChange)(AudioServerPlugInDriverRef inDriver, AudioObjectID inDeviceObjectID,
                                               UInt64 inChangeAction, void* inChangeInfo);
    // Unlike its neighbours, this slot answers a Boolean directly rather than a status.
    Boolean (*HasProperty)(AudioServerPlugInDriverRef inDriver, AudioObjectID inObjectID, pid_t inClientProcessID,
                           const AudioObjectPropertyAddress* inAddress);
    OSStatus (*IsPropertySettable)(AudioServerPlugInDriverRef inDriver, AudioObjectID inObjectID,
                                   pid_t inClientProcessID, const AudioObjectPropertyAddress* inAddress,
                                   Boolean* outIsSettable);
    // Callers ask the size first, then pass a buffer of inDataSize bytes to GetPropertyData, which
    // reports the bytes written in outDataSize. The qualifier is optional extra input, with size 0
    // when absent.
    OSStatus (*GetPropertyDataSize)(AudioServerPlugInDriverRef inDriver, AudioObjectID inObjectID,
                                    pid_t inClientProcessID, const AudioObjectPropertyAddress* inAddress,
                                    UInt32 inQualifierDataSize, const void* inQualifierData, UInt32* outDataSize);
    OSStatus (*GetPropertyData)(AudioServerPlugInDriverRef inDriver, AudioObjectID inObjectID, pid_t inClientProcessID,
                                const AudioObjectPropertyAddress* inAddress, UInt32 inQualifierDataSize,
                                const void* inQualifierData, UInt32 inDataSize, UInt32* outDataSize, void* outData);
    OSStatus (*SetPropertyData)(AudioServerPlugInDriverRef inDriver, AudioObjectID inObjectID, pid_t inClientProcessID,
                                const AudioObjectPropertyAddress* inAddress, UInt32 inQualifierDataSize,
                                const void* inQualifierData, UInt32 inDataSize, const void* inData);
    // StartIO and StopIO bracket one client's IO, identified by inClientID.
    OSStatus (*StartIO)(AudioServerPlugInDriverRef inDriver, AudioObjectID inDeviceObjectID, UInt32 inClientID);
    OSStatus (*StopIO)(AudioServerPlugInDriverRef inDriver, AudioObjectID inDeviceObjectID, UInt32 inClientID);
    // Reports the device's latest zero time stamp as a sample time and host time pair. outSeed
    // changes when the timeline stops being continuous with earlier stamps.
    OSStatus (*GetZeroTimeStamp)(AudioServerPlugInDriverRef inDriver, AudioObjectID inDeviceObjectID, UInt32 inClientID,
                                 Float64* outSampleTime, UInt64* outHostTime, UInt64* outSeed);
    // Each cycle the host asks, per operation, whether the driver takes part, then calls Begin, Do
    // and End for each operation it will do.
    OSStatus (*WillDoIOOperation)(AudioServerPlugInDriverRef inDriver, AudioObjectID inDeviceObjectID,
                                  UInt32 inClientID, UInt32 inOperationID, Boolean* outWillDo,
                                  Boolean* outWillDoInPlace);
    OSStatus (*BeginIOOperation)(AudioServerPlugInDriverRef inDriver, AudioObjectID inDeviceObjectID, UInt32 inClientID,
                                 UInt32 inOperationID, UInt32 inIOBufferFrameSize,
                                 const AudioServerPlugInIOCycleInfo* inIOCycleInfo);
    // For the read-input operation the driver fills ioMainBuffer with inIOBufferFrameSize frames
    // in the stream's format.
    OSStatus (*DoIOOperation)(AudioServerPlugInDriverRef inDriver, AudioObjectID inDeviceObjectID,
                              AudioObjectID inStreamObjectID, UInt32 inClientID, UInt32 inOperationID,
                              UInt32 inIOBufferFrameSize, const AudioServerPlugInIOCycleInfo* inIOCycleInfo,
                              void* ioMainBuffer, void* ioSecondaryBuffer);
    OSStatus (*EndIOOperation)(AudioServerPlugInDriverRef inDriver, AudioObjectID inDeviceObjectID, UInt32 inClientID,
                               UInt32 inOperationID, UInt32 inIOBufferFrameSize,
                               const AudioServerPlugInIOCycleInfo* inIOCycleInfo);
};

// The plug-in type a factory is asked for, and the interface it hands out.
#define kAudioServerPlugInTypeUUID                                                                                     \
    CFUUIDGetConstantUUIDWithBytes(kCFAllocatorDefault, 0x44, 0x3A, 0xBA, 0xB8, 0xE7, 0xB3, 0x49, 0x1A, 0xB9, 0x85,    \
                                   0xBE, 0xB9, 0x18, 0x70, 0x30, 0xDB)
// Each use calls CFUUIDGetConstantUUIDWithBytes, so repeated uses answer one shared ref and take
// one slot of its table.
#define kAudioServerPlugInDriverInterfaceUUID                                                                          \
    CFUUIDGetConstantUUIDWithBytes(kCFAllocatorDefault, 0xEE, 0xA5, 0x77, 0x3D, 0xCC, 0x43, 0x49, 0xF1, 0x8E, 0x00,    \
                                   0x8F, 0x96, 0xE7, 0xD2, 0x3B, 0x17)

// ---- Status codes ----------------------------------------------------------

enum : OSStatus {
    // The nonzero codes are four-character codes whose first characters are all below 0x80, so
    // each stays positive as an OSStatus.
    kAudioHardwareNoError = 0,
    kAudioHardwareUnknownPropertyError = OSStatus(fourCC("who?")),
    kAudioHardwareBadPropertySizeError = OSStatus(fourCC("!siz")),
    kAudioHardwareIllegalOperationError = OSStatus(fourCC("nope")),
};

// ---- Object IDs, classes, scopes -------------------------------------------

enum : AudioObjectID { kAudioObjectUnknown = 0 };

// These are the values answered for the class and base-class properties.
enum : AudioClassID {
    kAudioPlugInClassID = fourCC("aplg"),
    kAudioBoxClassID = fourCC("abox"),
    kAudioDeviceClassID = fourCC("adev"),
    kAudioStreamClassID = fourCC("astr"),
    kAudioVolumeControlClassID = fourCC("vlme"),
};

enum : AudioObjectPropertyScope {
    kAudioObjectPropertyScopeGlobal = fourCC("glob"),
    kAudioObjectPropertyScopeInput = fourCC("inpt"),
    kAudioObjectPropertyScopeOutput = fourCC("outp"),
};

// Element 0 addresses the object as a whole rather than one channel.
enum : AudioObjectPropertyElement { kAudioObjectPropertyElementMain = 0 };

// ---- Property selectors ----------------------------------------------------

enum : AudioObjectPropertySelector {
    kAudioObjectPropertyBaseClass = fourCC("bcls"),
    kAudioObjectPropertyClass = fourCC("clas"),
    kAudioObjectPropertyName = fourCC("lnam"),
    kAudioObjectPropertyManufacturer = fourCC("lmak"),
    kAudioObjectPropertyOwnedObjects = fourCC("ownd"),
    kAudioPlugInPropertyBundleID = fourCC("piid"),
    kAudioPlugInPropertyDeviceList = fourCC("dev#"),
    kAudioBoxPropertyBoxUID = fourCC("buid"),
    kAudioBoxPropertyDeviceList = fourCC("bdv#"),
    // The trailing space is needed because fourCC takes exactly four characters plus the
    // terminator, so a three-character literal would not compile.
    kAudioDevicePropertyDeviceUID = fourCC("uid "),
    kAudioDevicePropertyModelUID = fourCC("muid"),
    kAudioDevicePropertyTransportType = fourCC("tran"),
    kAudioDevicePropertyDeviceIsAlive = fourCC("livn"),
    kAudioDevicePropertyDeviceIsRunning = fourCC("goin"),
    kAudioDevicePropertyDeviceCanBeDefaultDevice = fourCC("dflt"),
    kAudioDevicePropertyIsHidden = fourCC("hidn"),
    kAudioDevicePropertyLatency = fourCC("ltnc"),
    kAudioDevicePropertyStreams = fourCC("stm#"),
    kAudioDevicePropertyZeroTimeStampPeriod = fourCC("ring"),
    kAudioDevicePropertyNominalSampleRate = fourCC("nsrt"),
    kAudioDevicePropertyAvailableNominalSampleRates = fourCC("nsr#"),
    kAudioStreamPropertyDirection = fourCC("sdir"),
    kAudioStreamPropertyTerminalType = fourCC("term"),
    kAudioStreamPropertyStartingChannel = fourCC("schn"),
    kAudioStreamPropertyVirtualFormat = fourCC("sfmt"),
    kAudioStreamPropertyPhysicalFormat = fourCC("pfmt"),
    kAudioControlPropertyScope = fourCC("cscp"),
    kAudioControlPropertyElement = fourCC("celm"),
};

enum : UInt32 { kAudioDeviceTransportTypeVirtual = fourCC("virt") };

// ---- Stream formats and IO operations ----------------------------------------

enum : AudioFormatID { kAudioFormatLinearPCM = fourCC("lpcm") };

// Flags combine bitwise: a packed float format has flags 1 | 8 = 9.
enum : AudioFormatFlags {
    kAudioFormatFlagIsFloat = 1u << 0,
    kAudioFormatFlagIsPacked = 1u << 3,
};

// The only IO operation named here is reading input, which is what a microphone device does.
enum : UInt32 { kAudioServerPlugInIOOperationReadInput = fourCC("read") };
