// One audio port's buffer as it crosses into process(): per-channel sample pointers
// of 32 or 64 bits. Owned by the host; valid for the duration of one process() call.
#pragma once
#include "private-macros.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct clap_audio_buffer {
    // Exactly one of data32 and data64 is set.
    float** data32;
    double** data64;
    uint32_t channel_count;
    uint32_t latency;  // latency from/to the audio interface
    // Bit n set: channel n holds one constant value throughout the block.
    uint64_t constant_mask;
} clap_audio_buffer_t;

#ifdef __cplusplus
}
#endif
