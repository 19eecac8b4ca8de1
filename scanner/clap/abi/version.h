// The ABI version carried by entries, descriptors and hosts. A plug-in or host is
// compatible with us when its major version is at least 1.
#pragma once
#include "private-macros.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct clap_version {
    uint32_t major;
    uint32_t minor;
    uint32_t revision;
} clap_version_t;

// The version this host implements and announces.
#define CLAP_VERSION_MAJOR 1
#define CLAP_VERSION_MINOR 2
#define CLAP_VERSION_REVISION 10

#define CLAP_VERSION_INIT                                                                                              \
    {                                                                                                                  \
        (uint32_t) CLAP_VERSION_MAJOR, (uint32_t)CLAP_VERSION_MINOR, (uint32_t)CLAP_VERSION_REVISION                   \
    }

static const CLAP_CONSTEXPR clap_version_t CLAP_VERSION = CLAP_VERSION_INIT;

static inline bool clap_version_is_compatible(const clap_version_t v)
{
    // Versions 0.x were drafts with another layout.
    return v.major >= 1;
}

#ifdef __cplusplus
}
#endif
