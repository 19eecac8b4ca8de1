// The sanitizers' settings, built into every program of the sanitized build that
// links instrumented code. They live here rather than in the environment because
// tests start programs with an environment of their own making (the environment still
// wins where it says otherwise).
//
// halt_on_error (with -fno-sanitize-recover): the first finding ends the process with
// an error, so its test fails. Leak checking is off: Qt, fontconfig and D-Bus keep
// process-lifetime allocations that LeakSanitizer reports as leaks at every exit. A
// segmentation fault is left to kill the process as it would unsanitized: the
// scanner's tests crash it on purpose and check that it dies by the signal (any other
// crash still fails its test).
//
// The runtimes look these up among the program's exported symbols, so they stay
// visible in programs whose own symbols are hidden.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options()
{
    return "halt_on_error=1:detect_leaks=0:handle_segv=0";
}

extern "C" __attribute__((visibility("default"))) const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1";
}
