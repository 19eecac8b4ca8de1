// What the host hands to each plug-in it creates. The plug-in may call get_extension
// and the request_* functions from any thread [thread-safe]; the host structure
// outlives the plug-in.
#pragma once
#include "version.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct clap_host {
    clap_version_t clap_version;

    void* host_data;  // the host's own pointer; plug-ins must not touch it

    const char* name;  // mandatory
    const char* vendor;  // may be null
    const char* url;  // may be null
    const char* version;  // mandatory

    // The host's table for the extension id, or null.
    const void*(CLAP_ABI* get_extension)(const struct clap_host* host, const char* extension_id);
    // The plug-in asks to be deactivated and activated again.
    void(CLAP_ABI* request_restart)(const struct clap_host* host);
    // The plug-in asks to be processed even without audio or events.
    void(CLAP_ABI* request_process)(const struct clap_host* host);
    // The plug-in asks for one call of its on_main_thread() on the main thread.
    void(CLAP_ABI* request_callback)(const struct clap_host* host);
} clap_host_t;

#ifdef __cplusplus
}
#endif
