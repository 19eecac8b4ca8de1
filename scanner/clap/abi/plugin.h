// A plug-in as the host drives it. Unless a line says otherwise every function is
// [main-thread]; process, start_processing, stop_processing and reset are [audio-thread].
#pragma once
#include "host.h"
#include "process.h"
#include "version.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct clap_plugin_descriptor {
    clap_version_t clap_version;

    // Every string may be null in a careless plug-in; the host treats null as empty.
    const char* id;
    const char* name;
    const char* vendor;
    const char* url;
    const char* manual_url;
    const char* support_url;
    const char* version;
    const char* description;

    // Null-terminated array of feature strings (see plugin-features.h).
    const char* const* features;
} clap_plugin_descriptor_t;

typedef struct clap_plugin {
    const clap_plugin_descriptor_t* desc;

    void* plugin_data;  // the plug-in's own pointer; the host must not touch it

    // Second stage of construction; the host may query its extensions from here on.
    bool(CLAP_ABI* init)(const struct clap_plugin* plugin);
    // Frees the plug-in; deactivated first.
    void(CLAP_ABI* destroy)(const struct clap_plugin* plugin);

    // Sets the rate and the block-size range; allocation happens here.
    bool(CLAP_ABI* activate)(const struct clap_plugin* plugin, double sample_rate, uint32_t min_frames_count,
                             uint32_t max_frames_count);
    void(CLAP_ABI* deactivate)(const struct clap_plugin* plugin);

    // [audio-thread] between activate and deactivate.
    bool(CLAP_ABI* start_processing)(const struct clap_plugin* plugin);
    void(CLAP_ABI* stop_processing)(const struct clap_plugin* plugin);
    void(CLAP_ABI* reset)(const struct clap_plugin* plugin);
    clap_process_status(CLAP_ABI* process)(const struct clap_plugin* plugin, const clap_process_t* process);

    // [thread-safe] The plug-in's table for the extension id, or null.
    const void*(CLAP_ABI* get_extension)(const struct clap_plugin* plugin, const char* id);

    // Called on the main thread after the plug-in's request_callback().
    void(CLAP_ABI* on_main_thread)(const struct clap_plugin* plugin);
} clap_plugin_t;

#ifdef __cplusplus
}
#endif
