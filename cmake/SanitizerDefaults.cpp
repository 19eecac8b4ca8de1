// The sanitizers' settings, built into a program of the sanitized build.
// Tests start the scanner with an environment of their own making, so the
// ASAN_OPTIONS and UBSAN_OPTIONS that scripts/test exports may not reach it;
// these defaults give it the same settings whatever its environment (the
// environment still wins where it says otherwise).
extern "C" const char* __asan_default_options()
{
    return "halt_on_error=1:detect_leaks=0:handle_segv=0";
}

extern "C" const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1";
}
