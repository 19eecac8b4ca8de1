// Fixed sizes of the character buffers the ABI passes by value (names, paths).
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

enum {
    CLAP_NAME_SIZE = 256,  // display names, with the terminating zero
    CLAP_PATH_SIZE = 1024,  // file paths and URIs, with the terminating zero
};

#ifdef __cplusplus
}
#endif
