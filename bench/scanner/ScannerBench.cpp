// Measures, in one run:
//   scanner per candidate  (CLAP-only scan of N copies of a small plug-in − scan of none) / N
//   floor per file         a bare loop: dlopen, entry init, factory, descriptors, deinit, dlclose
//   scanner start-up       the CLAP-only scan of an empty folder, process start to exit
// Each figure is the median of several rounds, as wall time and as CPU time (user +
// system). The whole set is measured twice when /dev/shm exists: with the scanner's
// temporary folder, output file and plug-ins on the disk's temporary folder, and on
// tmpfs, because the dead-man's-pedal file is replaced (write + rename) twice per
// candidate and a rename over a file is much dearer on a disk file system.
//   growth                 CLAP-only scans of 1,000, 2,000 and 4,000 copies: whole-process
//                          wall and user CPU time, and how each doubling grows them. The
//                          list is rewritten after every fifth candidate, so the framework's
//                          share grows with the square of the candidates; ours must not.
// Targets: per candidate ≤ 3× the floor, start-up ≤ 150 ms.
// `scanner_bench growth` runs only the growth figures, `scanner_bench base` only the rest.
#include "clap/abi/entry.h"
#include "clap/abi/factory/plugin-factory.h"
#include "support/TestPaths.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {
constexpr int copies = 200;
constexpr int rounds = 7;

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

double seconds(const timeval& t)
{
    return (double)t.tv_sec + (double)t.tv_usec * 1e-6;
}

double processCpuSeconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

struct Timing {
    double wall = -1.0;
    double cpu = -1.0;
    double user = -1.0;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Times of one scanner run over `clapFolder`; negative when it failed.
Timing timeScan(const fs::path& root, const fs::path& clapFolder)
{
    const std::string program = testPaths::scannerProgram;
    std::vector<std::string> args{program, (root / "out.xml").string(), "CLAP"};
    std::vector<std::string> env{"HOME=" + (root / "home").string(), "TMPDIR=" + (root / "tmp").string(),
                                 "PATH=/usr/bin:/bin", "CLAP_PATH=" + clapFolder.string()};
    std::vector<char*> argv, envp;
    for (auto& a : args)
        argv.push_back(a.data());
    for (auto& e : env)
        envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    const auto start = Clock::now();
    pid_t pid = -1;
    const bool started = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};

    if (!started || ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};

    return {seconds(Clock::now() - start), seconds(usage.ru_utime) + seconds(usage.ru_stime), seconds(usage.ru_utime)};
}

// The least any host must do per file: load it, initialise, read the descriptors, unload.
Timing timeFloor(const std::vector<fs::path>& files)
{
    const auto start = Clock::now();
    const auto cpuStart = processCpuSeconds();
    size_t described = 0;

    for (const auto& file : files) {
        void* handle = ::dlopen(file.c_str(), RTLD_LAZY | RTLD_LOCAL);
        if (handle == nullptr)
            return {};

        const auto* entry = static_cast<const clap_plugin_entry_t*>(::dlsym(handle, "clap_entry"));
        if (entry != nullptr && entry->init(file.c_str())) {
            if (const auto* factory =
                    static_cast<const clap_plugin_factory_t*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID)))
                for (uint32_t i = 0, n = factory->get_plugin_count(factory); i < n; ++i)
                    described += factory->get_plugin_descriptor(factory, i) != nullptr ? 1 : 0;

            entry->deinit();
        }

        ::dlclose(handle);
    }

    if (described != files.size())
        return {};

    return {seconds(Clock::now() - start), processCpuSeconds() - cpuStart};
}

// One full set of measurements with everything below `base`; false when a run failed.
bool measure(const fs::path& base, const char* label)
{
    auto pattern = (base / "scanner-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        return false;

    const fs::path root = pattern;
    for (const auto* folder : {"home", "tmp", "none", "many"})
        fs::create_directories(root / folder);

    std::vector<fs::path> files;
    for (int i = 0; i < copies; ++i) {
        files.push_back(root / "many" / ("plain" + std::to_string(i) + ".clap"));
        fs::copy_file(testPaths::scannerFixturePlain, files.back());
    }

    // One untimed pass of each warms the page cache and the dynamic loader.
    timeScan(root, root / "many");
    timeFloor(files);

    std::vector<Timing> none, many, floor;
    for (int r = 0; r < rounds; ++r) {
        none.push_back(timeScan(root, root / "none"));
        many.push_back(timeScan(root, root / "many"));
        floor.push_back(timeFloor(files));
    }

    fs::remove_all(root);

    for (const auto* set : {&none, &many, &floor})
        for (const auto& t : *set)
            if (t.wall < 0)
                return false;

    const auto column = [](const std::vector<Timing>& set, bool cpu) {
        std::vector<double> values;
        for (const auto& t : set)
            values.push_back(cpu ? t.cpu : t.wall);
        return median(values);
    };

    std::printf("\n%s (%s), %d copies of one CLAP plug-in, median of %d rounds\n", label, base.c_str(), copies, rounds);
    std::printf("                             wall          cpu\n");

    for (const bool cpu : {false, true}) {
        const double startup = column(none, cpu);
        const double perCandidate = (column(many, cpu) - startup) / copies;
        const double perFile = column(floor, cpu) / copies;
        const double ratio = perCandidate / perFile;
        std::printf(
            "%s  per candidate %8.1f us   floor %8.1f us   ratio %5.2f x (<= 3: %s)   start-up %7.1f ms (<= 150: %s)\n",
            cpu ? "cpu " : "wall", perCandidate * 1e6, perFile * 1e6, ratio, ratio <= 3.0 ? "met" : "missed",
            startup * 1e3, startup <= 0.150 ? "met" : "missed");
    }

    return true;
}

// Whole-process times of CLAP-only scans of growing numbers of candidates.
bool measureGrowth(const fs::path& base)
{
    auto pattern = (base / "scanner-growth-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        return false;

    const fs::path root = pattern;
    for (const auto* folder : {"home", "tmp", "many"})
        fs::create_directories(root / folder);

    constexpr int growthRounds = 3;
    std::printf("\ngrowth (%s), CLAP-only scans, median of %d rounds, whole process\n", base.c_str(), growthRounds);
    std::printf("  candidates      wall s    user s   user per candidate   user growth vs half\n");
    int present = 0;
    double previousUser = -1.0;
    bool ok = true;

    for (const int candidates : {1000, 2000, 4000}) {
        for (; present < candidates; ++present)
            fs::copy_file(testPaths::scannerFixturePlain, root / "many" / ("plain" + std::to_string(present) + ".clap"));

        timeScan(root, root / "many");  // warms the page cache
        std::vector<double> walls, users;
        for (int r = 0; r < growthRounds; ++r) {
            const auto t = timeScan(root, root / "many");
            ok = ok && t.wall >= 0;
            walls.push_back(t.wall);
            users.push_back(t.user);
        }

        const auto user = median(users);
        std::printf("  %10d  %10.2f  %8.2f   %15.1f us", candidates, median(walls), user, user / candidates * 1e6);
        if (previousUser > 0)
            std::printf("   %6.2f x", user / previousUser);
        std::printf("\n");
        previousUser = user;
    }

    fs::remove_all(root);
    return ok;
}
}  // namespace

int main(int argc, char** argv)
{
    const std::string only = argc > 1 ? argv[1] : "";
    bool ok = true;
    const bool tmpfs = fs::is_directory("/dev/shm") && ::access("/dev/shm", W_OK) == 0;

    if (only != "growth") {
        ok = measure(fs::temp_directory_path(), "temporary folder") && ok;

        if (tmpfs)
            ok = measure("/dev/shm", "tmpfs") && ok;
    }

    if (only != "base")
        ok = measureGrowth(tmpfs ? fs::path("/dev/shm") : fs::temp_directory_path()) && ok;

    if (!ok)
        std::fprintf(stderr, "a run failed\n");

    return ok ? 0 : 1;
}
