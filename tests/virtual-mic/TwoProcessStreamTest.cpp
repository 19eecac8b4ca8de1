// The engine's writer in its own process streams a known signal in real time
// while this process, as the audio server, reads 10 s of input in 512-frame
// cycles: every delivered frame must be one the writer wrote, in order, and
// readIndex must never move backwards.

#include "DriverFixture.h"
#include "support/TestPaths.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <ctime>

// Declared here so posix_spawn can hand the writer this process's environment.
extern char** environ;

namespace {

using TwoProcessStream = DriverFixture;

// Spawns the writer with its standard output on a pipe, so the test can read its lines. The
// destructor stops and reaps the child, then closes the stream.
class WriterProcess {
public:
    bool start(const std::vector<std::string>& args)
    {
        int pipeFds[2];
        if (pipe(pipeFds) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // In the child, standard output becomes the pipe's write end, and the child drops the read
        // end.
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const int rc = posix_spawn(&pid_, args[0].c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent keeps only the read end, so readLine sees end of file once the child's copies
        // of the write end close.
        close(pipeFds[1]);
        if (rc != 0) {
            close(pipeFds[0]);
            // With pid_ back at -1, a later stop does nothing.
            pid_ = -1;
            return false;
        }
        output_ = fdopen(pipeFds[0], "r");
        return output_ != nullptr;
    }

    // Answers one line without its newline, or an empty string on end of file, on error or when
    // start failed. A line longer than 255 characters comes back in pieces.
    std::string readLine()
    {
        char line[256];
        if (output_ == nullptr || std::fgets(line, sizeof line, output_) == nullptr)
            return {};
        std::string s(line);
        if (!s.empty() && s.back() == '\n')
            s.pop_back();
        return s;
    }

    // Answers the raw wait status, so 0 means the writer exited with code 0 after SIGTERM or on
    // its own. It answers -1 when nothing runs, so the destructor's call after an explicit stop is
    // harmless.
    int stop()
    {
        if (pid_ <= 0)
            return -1;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }

    ~WriterProcess()
    {
        stop();
        if (output_ != nullptr)
            std::fclose(output_);
    }

private:
    pid_t pid_ = -1;
    FILE* output_ = nullptr;
};

// A read-only view of the ring header, to watch readIndex from outside the driver.
class HeaderView {
public:
    // Maps only the header bytes, read-only. If the object does not exist or the mapping fails,
    // ok() is false and readIndex must not be called.
    HeaderView()
    {
        const int fd = shm_open(kVirtualMicRingName, O_RDONLY, 0);
        if (fd < 0)
            return;
        void* m = mmap(nullptr, kVirtualMicRingHeaderBytes, PROT_READ, MAP_SHARED, fd, 0);
        close(fd);
        if (m != MAP_FAILED)
            ring_ = static_cast<VirtualMicSharedRing*>(m);
    }
    ~HeaderView()
    {
        if (ring_ != nullptr)
            munmap(ring_, kVirtualMicRingHeaderBytes);
    }
    bool ok() const { return ring_ != nullptr; }
    // Reads atomically with acquire, since readIndex is written through another mapping of the
    // same object.
    uint64_t readIndex() const { return std::atomic_ref<uint64_t>(ring_->readIndex).load(std::memory_order_acquire); }

private:
    VirtualMicSharedRing* ring_ = nullptr;
};

TEST_F(TwoProcessStream, EveryDeliveredFrameWasWrittenAndComesInOrder)
{
    constexpr uint32_t kRate = 48000;
    constexpr uint32_t kCycleFrames = 512;
    // 480000 / 512 = 937 whole cycles, just under 10 s.
    constexpr int kCycles = 10 * kRate / kCycleFrames;  // 10 s of input

    WriterProcess writerProcess;
    // The writer runs 12 s, longer than the reading, so it is still writing when the last cycle
    // reads.
    ASSERT_TRUE(writerProcess.start({testPaths::vmicRingWriter, "--rate", std::to_string(kRate), "--capacity", "16384",
                                     "--chunk", "128", "--seconds", "12"}));
    // The header is mapped only after "ready", because shm_open fails if the object is not there
    // yet.
    ASSERT_EQ(writerProcess.readLine(), "ready");

    HeaderView header;
    ASSERT_TRUE(header.ok());
    host().startUp();
    ASSERT_EQ(host().value<Float64>(3, kAudioDevicePropertyNominalSampleRate), Float64(kRate));
    api().StartIO(driver(), 3, 0);

    uint64_t lastReadIndex = 0;
    float lastLeft = 0.0f;  // signal values start at 1
    uint64_t delivered = 0;
    uint64_t silent = 0;
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    // 1e9 × 512 / 48000 gives 10666666 ns per cycle.
    const long cycleNanoseconds = long(1e9 * kCycleFrames / kRate);

    // Deadlines are absolute, so a late cycle does not push every later one back.
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        const std::vector<float> buffer = host().readInput(kCycleFrames);
        for (uint32_t k = 0; k < kCycleFrames; ++k) {
            const float left = buffer[2 * k];
            const float right = buffer[2 * k + 1];
            // Frames silent on both channels are counted and not judged.
            if (left == 0.0f && right == 0.0f) {
                ++silent;
                continue;
            }
            // Each written frame has right = −left and a whole-number left that rises. A skipped
            // frame still passes, but a repeated or backward frame fails.
            ASSERT_EQ(right, -left) << "cycle " << cycle << " frame " << k;
            ASSERT_EQ(left, std::floor(left)) << "not a written frame: " << left;
            ASSERT_GT(left, lastLeft) << "out of order or repeated at cycle " << cycle << " frame " << k;
            lastLeft = left;
            ++delivered;
        }
        const uint64_t readIndex = header.readIndex();
        ASSERT_GE(readIndex, lastReadIndex) << "readIndex moved backwards at cycle " << cycle;
        lastReadIndex = readIndex;

        // clock_nanosleep rejects tv_nsec of 1e9 or more. One cycle is under a second, so one
        // carry is enough.
        next.tv_nsec += cycleNanoseconds;
        if (next.tv_nsec >= 1000000000L) {
            next.tv_nsec -= 1000000000L;
            ++next.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    }
    api().StopIO(driver(), 3, 0);

    std::printf("delivered %llu frames, %llu silent, last readIndex %llu\n", (unsigned long long)delivered,
                (unsigned long long)silent, (unsigned long long)lastReadIndex);
    // A status of 0 means the writer exited cleanly with code 0.
    EXPECT_EQ(writerProcess.stop(), 0);
    // The last frame delivered cannot be newer than the last one read from the ring.
    EXPECT_LE(uint64_t(lastLeft), lastReadIndex);
    // Both sides keep real time, so most of what was asked for carried signal.
    EXPECT_GT(delivered, uint64_t(kCycles) * kCycleFrames / 10) << silent << " silent frames";
}

}  // namespace
