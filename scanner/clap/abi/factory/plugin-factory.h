// The factory behind clap_entry.get_factory(CLAP_PLUGIN_FACTORY_ID): lists the plug-ins
// of a library and creates them. [thread-safe], valid between entry init and deinit.
#pragma once
#include "../plugin.h"

#ifdef __cplusplus
extern "C" {
#endif

static const CLAP_CONSTEXPR char CLAP_PLUGIN_FACTORY_ID[] = "clap.plugin-factory";

typedef struct clap_plugin_factory {
    uint32_t(CLAP_ABI* get_plugin_count)(const struct clap_plugin_factory* factory);

    // Null for an index out of range (or a careless plug-in).
    const clap_plugin_descriptor_t*(CLAP_ABI* get_plugin_descriptor)(const struct clap_plugin_factory* factory,
                                                                     uint32_t index);

    // [main-thread] Null when plugin_id is unknown or creation failed; the host must
    // call init() on the result before anything else.
    const clap_plugin_t*(CLAP_ABI* create_plugin)(const struct clap_plugin_factory* factory, const clap_host_t* host,
                                                  const char* plugin_id);
} clap_plugin_factory_t;

#ifdef __cplusplus
}
#endif
