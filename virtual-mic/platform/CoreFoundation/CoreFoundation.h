// Linux stand-in for the few CoreFoundation types and calls the driver uses:
// UUIDs (constant and created), equality, release, constant strings and the
// plug-in COM basics. Layouts follow the platform's ABI where it is visible to
// callers (UUID bytes, Boolean, status types); the objects behind the refs are ours.
// Threading: every call is safe from any thread; constant objects are never freed.
#pragma once

#include <cstddef>
#include <cstdint>

typedef uint8_t UInt8;
typedef uint16_t UInt16;
typedef uint32_t UInt32;
typedef uint64_t UInt64;
typedef int16_t SInt16;
typedef int32_t SInt32;
typedef int64_t SInt64;
typedef float Float32;
typedef double Float64;
typedef unsigned char Boolean;
typedef SInt32 OSStatus;
typedef long CFIndex;

typedef const void* CFTypeRef;
typedef const struct __CFAllocator* CFAllocatorRef;
typedef const struct __CFString* CFStringRef;
typedef const struct __CFUUID* CFUUIDRef;
typedef const struct __CFDictionary* CFDictionaryRef;
typedef UInt32 CFStringEncoding;

constexpr CFStringEncoding kCFStringEncodingUTF8 = 0x08000100;

// The sixteen bytes of a UUID, most significant first.
struct CFUUIDBytes {
    UInt8 byte0, byte1, byte2, byte3, byte4, byte5, byte6, byte7;
    UInt8 byte8, byte9, byte10, byte11, byte12, byte13, byte14, byte15;
};

// Every object behind a CF ref starts with this header; constant objects are
// marked so that CFRelease leaves them alone.
struct __CFObjectHeader {
    UInt32 typeID;
    UInt32 isConstant;
};

struct __CFString {
    __CFObjectHeader header;
    const char* bytes;
    CFIndex length;
};

extern "C" {

extern const CFAllocatorRef kCFAllocatorDefault;

CFUUIDRef CFUUIDGetConstantUUIDWithBytes(CFAllocatorRef alloc, UInt8 byte0, UInt8 byte1, UInt8 byte2, UInt8 byte3,
                                         UInt8 byte4, UInt8 byte5, UInt8 byte6, UInt8 byte7, UInt8 byte8, UInt8 byte9,
                                         UInt8 byte10, UInt8 byte11, UInt8 byte12, UInt8 byte13, UInt8 byte14,
                                         UInt8 byte15);
CFUUIDRef CFUUIDCreateFromUUIDBytes(CFAllocatorRef alloc, CFUUIDBytes bytes);
CFUUIDBytes CFUUIDGetUUIDBytes(CFUUIDRef uuid);

Boolean CFEqual(CFTypeRef a, CFTypeRef b);
void CFRelease(CFTypeRef object);

// Answers the characters of a constant string; null for anything else.
const char* CFStringGetCStringPtr(CFStringRef string, CFStringEncoding encoding);
CFIndex CFStringGetLength(CFStringRef string);

}  // extern "C"

namespace cf_detail {
constexpr UInt32 kStringTypeID = 7;
}

// A constant string: one static object per use site, constant-initialised, so
// taking it costs nothing and releasing it does nothing.
#define CFSTR(literal)                                                                                                 \
    ([]() -> CFStringRef {                                                                                             \
        static constexpr __CFString kConstant{{cf_detail::kStringTypeID, 1}, "" literal, sizeof(literal) - 1};         \
        return &kConstant;                                                                                             \
    }())

// ---- Plug-in COM basics ----------------------------------------------------

typedef SInt32 HRESULT;
typedef UInt32 ULONG;
typedef void* LPVOID;
typedef CFUUIDBytes REFIID;

#define S_OK ((HRESULT)0x00000000L)
#define E_NOINTERFACE ((HRESULT)0x80000004L)
#define E_POINTER ((HRESULT)0x80000005L)

#define IUnknownUUID                                                                                                   \
    CFUUIDGetConstantUUIDWithBytes(kCFAllocatorDefault, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00,    \
                                   0x00, 0x00, 0x00, 0x00, 0x00, 0x46)
