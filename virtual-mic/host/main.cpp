// LudwellVirtualMicHost: plays the audio server's part for the LudwellVirtualMic
// driver bundle and publishes its device, "Harmova Mic", to PipeWire.
//   LudwellVirtualMicHost [--bundle PATH] | --help
// The bundle is PATH, else $LUDWELL_VIRTUAL_MIC_BUNDLE, else the installed one,
// found relative to this program's own file. Exit status: 0 after SIGTERM or
// SIGINT and after --help, 1 when the bundle cannot be loaded or its device not
// published, 2 for a bad command line, 3 when another host already runs in the
// session (one line on standard error; that host and its node stay).

#include "DeviceDescription.h"
#include "DriverBundle.h"
#include "HostLog.h"
#include "MicNode.h"
#include "SessionLock.h"

#include <pipewire/pipewire.h>

#include <pthread.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr char kUsage[] =
    "usage: LudwellVirtualMicHost [--bundle PATH]\n"
    "Publishes the Harmova Mic driver's device to PipeWire as a microphone, until SIGTERM or SIGINT.\n"
    "  --bundle PATH  the driver bundle folder (default: $LUDWELL_VIRTUAL_MIC_BUNDLE, else the installed one)\n"
    "  --help         print this and exit\n"
    "One host runs per session: a second one exits with status 3.\n";

std::string installedBundle()
{
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return {};
    std::string path(self, size_t(length));
    path.erase(path.rfind('/') + 1);
    return path + HARMOVA_VMIC_BUNDLE_FROM_BINDIR;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string bundlePath;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--bundle") == 0 && i + 1 < argc) {
            bundlePath = argv[++i];
        } else if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        } else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    if (bundlePath.empty()) {
        const char* fromEnvironment = std::getenv("LUDWELL_VIRTUAL_MIC_BUNDLE");
        bundlePath = fromEnvironment != nullptr && *fromEnvironment != '\0' ? fromEnvironment : installedBundle();
    }

    // Blocked in every thread, these reach only the main loop's signal source;
    // PipeWire's own threads, started later, inherit the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::string error;
    // Before anything logs (the driver's loading does): the answer is one line.
    SessionLock lock;
    pid_t holder = 0;
    if (!lock.acquire(holder, error)) {
        if (holder >= 0) {
            std::fprintf(stderr,
                         "LudwellVirtualMicHost: another host (process %d) already publishes the microphone in this "
                         "session; exiting\n",
                         int(holder));
            return 3;
        }
        // A session without a usable runtime folder still gets its microphone.
        std::fprintf(stderr, "LudwellVirtualMicHost: cannot check for another host (%s); starting anyway\n",
                     error.c_str());
    }

    HostLog::open();
    auto bundle = DriverBundle::load(bundlePath, error);
    if (!bundle) {
        HostLog::fatal("cannot load the driver bundle: %s", error.c_str());
        return 1;
    }
    const AudioObjectID device = bundle->startUp();
    if (device == kAudioObjectUnknown) {
        HostLog::fatal("%s: the driver failed to initialise or create its device", bundlePath.c_str());
        return 1;
    }
    auto description = DeviceDescription::read(*bundle, device, error);
    if (!description) {
        HostLog::fatal("%s: %s", bundlePath.c_str(), error.c_str());
        return 1;
    }

    pw_init(&argc, &argv);
    int status = 0;
    {
        MicNode node(*bundle, device, std::move(*description));
        status = node.run();
    }
    pw_deinit();
    return status;
}
