// Numeric ids the ABI uses for ports, parameters and notes.
#pragma once
#include "private-macros.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t clap_id;
static const CLAP_CONSTEXPR clap_id CLAP_INVALID_ID = UINT32_MAX;

#ifdef __cplusplus
}
#endif
