// The one symbol a CLAP library exports, "clap_entry".
// init/deinit are called from the host's main thread only, once per load; get_factory
// is thread-safe and only valid between init and deinit.
#pragma once
#include "version.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct clap_plugin_entry {
    clap_version_t clap_version;

    // plugin_path is the path of the bundle (or of the library when it is not in a bundle).
    bool(CLAP_ABI* init)(const char* plugin_path);
    void(CLAP_ABI* deinit)(void);
    // Answers the factory for factory_id, or null when the library has none of that kind.
    const void*(CLAP_ABI* get_factory)(const char* factory_id);
} clap_plugin_entry_t;

CLAP_EXPORT extern const clap_plugin_entry_t clap_entry;

#ifdef __cplusplus
}
#endif
