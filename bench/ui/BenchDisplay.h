// Where the panel benchmarks draw: Qt's offscreen platform (the default), the
// X server named by DISPLAY, or a fresh Xvfb of their own. For a fresh Xvfb
// the benchmark runs itself again under the live tests' with-xvfb script,
// which starts the server (1440x900), points DISPLAY and Qt's xcb platform at
// it and stops it afterwards. Main thread, before the application object.
//   --display offscreen | xvfb | x11
#pragma once

#include "support/TestPaths.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

enum class BenchDisplay { offscreen, xvfb, x11 };

// The display asked for on the command line. Argument parsers further on
// skip "--display" and its value; a QGuiApplication must not see them at all
// (Qt's xcb platform takes "--display" for the X display's name), see
// withoutBenchDisplay.
inline BenchDisplay benchDisplay(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--display") == 0) {
            if (std::strcmp(argv[i + 1], "xvfb") == 0)
                return BenchDisplay::xvfb;
            if (std::strcmp(argv[i + 1], "x11") == 0)
                return BenchDisplay::x11;
        }
    return BenchDisplay::offscreen;
}

// `argv` without "--display" and its value, in place; answers the new count.
inline int withoutBenchDisplay(int argc, char** argv)
{
    int kept = 0;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && std::strcmp(argv[i], "--display") == 0 && i + 1 < argc) {
            ++i;
            continue;
        }
        argv[kept++] = argv[i];
    }
    argv[kept] = nullptr;
    return kept;
}

inline const char* benchDisplayName(BenchDisplay display)
{
    switch (display) {
    case BenchDisplay::xvfb:
        return "xcb on its own Xvfb, 1440x900";
    case BenchDisplay::x11:
        return "xcb";
    case BenchDisplay::offscreen:
        break;
    }
    return "offscreen";
}

// With `--display xvfb`, replaces this process by the same benchmark under
// with-xvfb (the run inside knows itself by an environment mark); answers
// false only when that could not start. Other displays answer true at once.
inline bool runUnderOwnXvfbIfAsked(int argc, char** argv)
{
    constexpr const char* kInside = "HARMOVA_BENCH_ON_OWN_XVFB";
    if (benchDisplay(argc, argv) != BenchDisplay::xvfb || std::getenv(kInside))
        return true;
    char self[4096];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        std::perror("/proc/self/exe");
        return false;
    }
    std::vector<std::string> words{testPaths::withXvfbScript, std::string(self, std::size_t(length))};
    for (int i = 1; i < argc; ++i)
        words.emplace_back(argv[i]);
    std::vector<char*> args;
    for (std::string& word : words)
        args.push_back(word.data());
    args.push_back(nullptr);
    ::setenv(kInside, "1", 1);
    ::execv(args[0], args.data());
    std::perror(testPaths::withXvfbScript);
    return false;
}
