// Byte streams for saving and loading state. Either may move fewer bytes than asked;
// callers loop. Valid only during the call that received them.
#pragma once
#include "private-macros.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct clap_istream {
    void* ctx;
    // Bytes read into buffer; 0 at the end of the stream, -1 on error.
    int64_t(CLAP_ABI* read)(const struct clap_istream* stream, void* buffer, uint64_t size);
} clap_istream_t;

typedef struct clap_ostream {
    void* ctx;
    // Bytes written from buffer; -1 on error.
    int64_t(CLAP_ABI* write)(const struct clap_ostream* stream, const void* buffer, uint64_t size);
} clap_ostream_t;

#ifdef __cplusplus
}
#endif
