// Compile-time checks of the sizes and offsets the CLAP ABI fixes on 64-bit targets.
// A failure here means a struct no longer matches what plug-ins were built against.
#pragma once
#include "clap.h"

// Each check is handed to CLAP_ABI_CHECK with a message built by stringizing the type, so a
// failing CLAP_CHECK_SIZE(clap_version_t, 12) reports "size of clap_version_t".
#define CLAP_CHECK_SIZE(type, bytes) CLAP_ABI_CHECK(sizeof(type) == (bytes), "size of " #type)
// Works the same way with offsetof, giving messages such as "offset of clap_host_t.host_data".
#define CLAP_CHECK_OFFSET(type, field, bytes)                                                                          \
    CLAP_ABI_CHECK(offsetof(type, field) == (bytes), "offset of " #type "." #field)

// Fixed-size name buffers set field offsets further on: in clap_audio_port_info_t the name starts
// at 4 and flags at 260, which is 4 + 256.
CLAP_ABI_CHECK(CLAP_NAME_SIZE == 256, "CLAP_NAME_SIZE");
CLAP_ABI_CHECK(CLAP_PATH_SIZE == 1024, "CLAP_PATH_SIZE");
// Only one or two members of each enumeration are checked, but a renumbering before a checked
// member shifts it and fails here.
CLAP_ABI_CHECK(CLAP_PROCESS_ERROR == 0 && CLAP_PROCESS_SLEEP == 4, "process status values");
CLAP_ABI_CHECK(CLAP_LOG_WARNING == 2 && CLAP_LOG_PLUGIN_MISBEHAVING == 6, "log severities");
CLAP_ABI_CHECK(CLAP_EVENT_TRANSPORT == 9 && CLAP_EVENT_MIDI2 == 12, "event types");
CLAP_CHECK_SIZE(clap_version_t, 12);
// 4 + 4 + 2 + 2 + 4 bytes for size, time, space_id, type and flags, with no padding.
CLAP_CHECK_SIZE(clap_event_header_t, 16);

#if CLAP_ABI_CHECK_LP64
// From here on pointers are 8 bytes: the 12-byte clap_version_t is padded to 16, so init, deinit
// and get_factory sit at 16, 24 and 32, and the size is 40.
CLAP_CHECK_SIZE(clap_plugin_entry_t, 40);
CLAP_CHECK_OFFSET(clap_plugin_entry_t, init, 16);
CLAP_CHECK_OFFSET(clap_plugin_entry_t, get_factory, 32);

CLAP_CHECK_SIZE(clap_plugin_factory_t, 24);
CLAP_CHECK_OFFSET(clap_plugin_factory_t, create_plugin, 16);

// After the padded version come eight string pointers from 16 to 72, so version, the seventh, is
// at 16 + 6 × 8 = 64 and features at 80.
CLAP_CHECK_SIZE(clap_plugin_descriptor_t, 88);
CLAP_CHECK_OFFSET(clap_plugin_descriptor_t, id, 16);
CLAP_CHECK_OFFSET(clap_plugin_descriptor_t, version, 64);
CLAP_CHECK_OFFSET(clap_plugin_descriptor_t, features, 80);

// desc and plugin_data fill 0 to 16, then ten function pointers follow at 8-byte steps: activate
// is the third at 32 and on_main_thread the tenth at 88.
CLAP_CHECK_SIZE(clap_plugin_t, 96);
CLAP_CHECK_OFFSET(clap_plugin_t, init, 16);
CLAP_CHECK_OFFSET(clap_plugin_t, activate, 32);
CLAP_CHECK_OFFSET(clap_plugin_t, process, 72);
CLAP_CHECK_OFFSET(clap_plugin_t, get_extension, 80);
CLAP_CHECK_OFFSET(clap_plugin_t, on_main_thread, 88);

// host_data follows the padded version at 16, then four strings end at 56, where get_extension
// begins the three request functions up to 80.
CLAP_CHECK_SIZE(clap_host_t, 88);
CLAP_CHECK_OFFSET(clap_host_t, host_data, 16);
CLAP_CHECK_OFFSET(clap_host_t, version, 48);
CLAP_CHECK_OFFSET(clap_host_t, get_extension, 56);
CLAP_CHECK_OFFSET(clap_host_t, request_callback, 80);

// Two pointers, then channel_count and latency at 16 and 20, so the 8-byte constant_mask lands at
// 24.
CLAP_CHECK_SIZE(clap_audio_buffer_t, 32);
CLAP_CHECK_OFFSET(clap_audio_buffer_t, channel_count, 16);
CLAP_CHECK_OFFSET(clap_audio_buffer_t, constant_mask, 24);

CLAP_CHECK_SIZE(clap_process_t, 64);
CLAP_CHECK_OFFSET(clap_process_t, frames_count, 8);
CLAP_CHECK_OFFSET(clap_process_t, audio_inputs, 24);
CLAP_CHECK_OFFSET(clap_process_t, audio_inputs_count, 40);
CLAP_CHECK_OFFSET(clap_process_t, audio_outputs_count, 44);
CLAP_CHECK_OFFSET(clap_process_t, in_events, 48);
CLAP_CHECK_OFFSET(clap_process_t, out_events, 56);

CLAP_CHECK_SIZE(clap_event_transport_t, 104);
CLAP_CHECK_SIZE(clap_input_events_t, 24);
CLAP_CHECK_SIZE(clap_output_events_t, 16);
CLAP_CHECK_SIZE(clap_istream_t, 16);
CLAP_CHECK_SIZE(clap_ostream_t, 16);

// channel_count ends at 268 and is padded to 272 for the port_type pointer; in_place_pair at 280
// is padded up to 288.
CLAP_CHECK_SIZE(clap_audio_port_info_t, 288);
CLAP_CHECK_OFFSET(clap_audio_port_info_t, name, 4);
CLAP_CHECK_OFFSET(clap_audio_port_info_t, flags, 260);
CLAP_CHECK_OFFSET(clap_audio_port_info_t, channel_count, 264);
CLAP_CHECK_OFFSET(clap_audio_port_info_t, port_type, 272);
CLAP_CHECK_OFFSET(clap_audio_port_info_t, in_place_pair, 280);
// Function tables are 8 bytes per entry: audio-ports and state offer two functions, latency one.
CLAP_CHECK_SIZE(clap_plugin_audio_ports_t, 16);
CLAP_CHECK_SIZE(clap_host_audio_ports_t, 16);

CLAP_CHECK_SIZE(clap_plugin_state_t, 16);
CLAP_CHECK_SIZE(clap_host_state_t, 8);
CLAP_CHECK_SIZE(clap_plugin_latency_t, 8);
CLAP_CHECK_SIZE(clap_host_latency_t, 8);
CLAP_CHECK_SIZE(clap_host_log_t, 8);
CLAP_CHECK_SIZE(clap_host_thread_check_t, 16);
CLAP_CHECK_SIZE(clap_host_params_t, 24);
CLAP_CHECK_SIZE(clap_window_t, 16);
CLAP_CHECK_SIZE(clap_gui_resize_hints_t, 12);
CLAP_CHECK_SIZE(clap_plugin_gui_t, 120);
CLAP_CHECK_SIZE(clap_host_gui_t, 40);
CLAP_CHECK_OFFSET(clap_host_gui_t, request_resize, 8);
CLAP_CHECK_OFFSET(clap_host_gui_t, closed, 32);
#endif
