// Calling convention, export and constant macros shared by every header of our
// CLAP ABI description. Usable from C and C++; pure declarations, no threading.
#pragma once

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32) && defined(__i386__)
#define CLAP_ABI __cdecl
#else
#define CLAP_ABI
#endif

#if defined(_WIN32)
#define CLAP_EXPORT __declspec(dllexport)
#else
#define CLAP_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
#define CLAP_CONSTEXPR constexpr
#define CLAP_ABI_CHECK(cond, what) static_assert(cond, what)
#else
#define CLAP_CONSTEXPR
#define CLAP_ABI_CHECK(cond, what) _Static_assert(cond, what)
#endif

// The ABI fixes its struct layouts for 64-bit targets; the checks below only run there.
#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
#define CLAP_ABI_CHECK_LP64 1
#else
#define CLAP_ABI_CHECK_LP64 0
#endif
