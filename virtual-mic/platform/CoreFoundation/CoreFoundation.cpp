#include <CoreFoundation/CoreFoundation.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace {

// Distinct from the string type ID 7, so CFEqual can tell a UUID from a string by header alone.
constexpr UInt32 kUUIDTypeID = 3;

}  // namespace

struct __CFUUID {
    __CFObjectHeader header;
    CFUUIDBytes bytes;
};

struct __CFAllocator {
    __CFObjectHeader header;
};

namespace {

// Its header marks it as type 1 and constant, so CFRelease ignores it; every call here ignores its
// allocator argument.
const __CFAllocator kDefaultAllocator{{1, 1}};

// Constant UUIDs live for the whole process and are shared per value, so the
// same bytes always give the same ref (as callers of the platform's call expect).
constexpr int kMaxConstantUUIDs = 64;
__CFUUID gConstantUUIDs[kMaxConstantUUIDs];
int gConstantUUIDCount = 0;
std::mutex gConstantUUIDLock;

bool sameBytes(const CFUUIDBytes& a, const CFUUIDBytes& b)
{
    return std::memcmp(&a, &b, sizeof(CFUUIDBytes)) == 0;
}

}  // namespace

extern "C" {

const CFAllocatorRef kCFAllocatorDefault = &kDefaultAllocator;

CFUUIDRef CFUUIDGetConstantUUIDWithBytes(CFAllocatorRef, UInt8 byte0, UInt8 byte1, UInt8 byte2, UInt8 byte3,
                                         UInt8 byte4, UInt8 byte5, UInt8 byte6, UInt8 byte7, UInt8 byte8, UInt8 byte9,
                                         UInt8 byte10, UInt8 byte11, UInt8 byte12, UInt8 byte13, UInt8 byte14,
                                         UInt8 byte15)
{
    const CFUUIDBytes bytes{byte0, byte1, byte2,  byte3,  byte4,  byte5,  byte6,  byte7,
                            byte8, byte9, byte10, byte11, byte12, byte13, byte14, byte15};
    // Holding the lock across both the search and the append keeps two threads asking for the same
    // new bytes from taking two slots.
    std::lock_guard<std::mutex> guard(gConstantUUIDLock);
    for (int i = 0; i < gConstantUUIDCount; ++i) {
        if (sameBytes(gConstantUUIDs[i].bytes, bytes))
            return &gConstantUUIDs[i];
    }
    // Past 64 distinct values the answer is null.
    if (gConstantUUIDCount == kMaxConstantUUIDs)
        return nullptr;
    __CFUUID& slot = gConstantUUIDs[gConstantUUIDCount++];
    slot.header = {kUUIDTypeID, 1};
    slot.bytes = bytes;
    return &slot;
}

CFUUIDRef CFUUIDCreateFromUUIDBytes(CFAllocatorRef, CFUUIDBytes bytes)
{
    // Marked non-constant below, so one CFRelease frees it with std::free.
    auto* uuid = static_cast<__CFUUID*>(std::malloc(sizeof(__CFUUID)));
    if (uuid == nullptr)
        return nullptr;
    uuid->header = {kUUIDTypeID, 0};
    uuid->bytes = bytes;
    return uuid;
}

CFUUIDBytes CFUUIDGetUUIDBytes(CFUUIDRef uuid)
{
    if (uuid == nullptr)
        return CFUUIDBytes{};
    return uuid->bytes;
}

// A constant UUID and a created one with the same bytes compare equal even though their pointers
// differ. Types other than UUID and string are equal only by identity.
Boolean CFEqual(CFTypeRef a, CFTypeRef b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr)
        return false;
    const auto* ha = static_cast<const __CFObjectHeader*>(a);
    const auto* hb = static_cast<const __CFObjectHeader*>(b);
    if (ha->typeID != hb->typeID)
        return false;
    if (ha->typeID == kUUIDTypeID) {
        return sameBytes(static_cast<const __CFUUID*>(a)->bytes, static_cast<const __CFUUID*>(b)->bytes);
    }
    if (ha->typeID == cf_detail::kStringTypeID) {
        const auto* sa = static_cast<const __CFString*>(a);
        const auto* sb = static_cast<const __CFString*>(b);
        return sa->length == sb->length && std::memcmp(sa->bytes, sb->bytes, sa->length) == 0;
    }
    return false;
}

void CFRelease(CFTypeRef object)
{
    if (object == nullptr)
        return;
    const auto* header = static_cast<const __CFObjectHeader*>(object);
    // This skips table UUIDs, CFSTR strings and the default allocator, all of which have the
    // constant flag set.
    if (header->isConstant)
        return;
    std::free(const_cast<void*>(object));
}

// The encoding is ignored. The pointer is a CFSTR literal, which is NUL-terminated, while the
// length excludes the NUL: CFSTR("abc") has length 3.
const char* CFStringGetCStringPtr(CFStringRef string, CFStringEncoding)
{
    if (string == nullptr || string->header.typeID != cf_detail::kStringTypeID)
        return nullptr;
    return string->bytes;
}

CFIndex CFStringGetLength(CFStringRef string)
{
    if (string == nullptr || string->header.typeID != cf_detail::kStringTypeID)
        return 0;
    return string->length;
}

}  // extern "C"
