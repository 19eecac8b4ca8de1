/*
 * Starts the scanner as a child process inside a throwaway temporary tree with a fixed
 * environment, and gathers what it writes to standard error and output. The ScannerSandbox
 * constructor builds the tree and the default environment; run and runWatching spawn the program
 * through spawnScanner, poll both pipes until standard error closes, then finish closes the pipes
 * and reaps the child into a ScannerRun. runWatching also watches the output file's folder with
 * inotify and turns its events into OutputEvent entries. The other functions read, write and copy
 * files, parse the per-format totals from the log and run shell commands; the destructor deletes
 * the whole tree.
 */
#include "ScannerProcess.h"
#include "support/TestPaths.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

// Unlike the tests' outputLines, empty lines are kept here, and a last line with no newline still
// counts as a line.
std::vector<std::string> ScannerRun::errorLines() const
{
    std::vector<std::string> lines;
    std::istringstream in(standardError);

    for (std::string line; std::getline(in, line);)
        lines.push_back(line);

    return lines;
}

ScannerSandbox::ScannerSandbox()
{
    // mkdtemp overwrites the trailing XXXXXX in place, which is why the pattern is a mutable
    // string whose buffer is passed.
    auto pattern = (fs::temp_directory_path() / "scanner-test-XXXXXX").string();

    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");

    rootFolder = pattern;

    // Created only after rootFolder is set, because every one of these accessors derives its path
    // from it.
    for (const auto& folder : {home(), tmp(), clapFolder(), vst3Folder(), lv2Folder()})
        fs::create_directories(folder);

    // This map becomes the child's whole environment, so any variable not listed here, DISPLAY
    // included, is absent in the scanner.
    environment = {{"HOME", home().string()},
                   {"TMPDIR", tmp().string()},
                   {"PATH", "/usr/bin:/bin"},
                   {"CLAP_PATH", clapFolder().string()},
                   {"VST3_PATH", vst3Folder().string()},
                   {"LV2_PATH", lv2Folder().string()}};
}

ScannerSandbox::~ScannerSandbox()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(rootFolder, ignored);
}

fs::path scannerProgram()
{
    return testPaths::scannerProgram;
}

namespace {
// Pid and the parent's read ends of the child's standard error and standard output pipes; -1 means
// not set.
struct Child {
    pid_t pid = -1;
    int errorPipe = -1;
    int outputPipe = -1;
};

Child spawnScanner(const fs::path& workingFolder, const std::map<std::string, std::string>& environment,
                   const std::vector<std::string>& arguments)
{
    int pipeEnds[2];
    int outputEnds[2];

    // O_CLOEXEC keeps these ends out of the child except where dup2 places them on descriptors 1
    // and 2, which do not inherit the flag.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    if (::pipe2(outputEnds, O_CLOEXEC) != 0) {
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        throw std::runtime_error("pipe failed");
    }

    const auto program = scannerProgram().string();
    // argv[0] is the program path, then the caller's arguments; the char pointers point into
    // argStrings and envStrings, which must outlive posix_spawn.
    std::vector<std::string> argStrings{program};
    argStrings.insert(argStrings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;

    for (auto& a : argStrings)
        argv.push_back(a.data());

    argv.push_back(nullptr);

    std::vector<std::string> envStrings;

    for (const auto& [name, value] : environment)
        envStrings.push_back(name + "=" + value);

    std::vector<char*> envp;

    for (auto& e : envStrings)
        envp.push_back(e.data());

    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input comes from /dev/null, so the scanner reads end-of-file at once instead of the
    // test's own input.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outputEnds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
    // Changes the child's folder before exec, so relative entries in the plug-in path variables
    // resolve against workingFolder.
    posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());

    Child child;
    const auto failed = ::posix_spawn(&child.pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    ::close(outputEnds[1]);

    // posix_spawn reports failure through its return value, not errno, hence the check on
    // `failed`.
    if (failed != 0) {
        ::close(pipeEnds[0]);
        ::close(outputEnds[0]);
        throw std::runtime_error("could not start " + program);
    }

    child.errorPipe = pipeEnds[0];
    child.outputPipe = outputEnds[0];
    return child;
}

// Closes the read ends and reaps the child; if it neither exited nor was signalled, exitCode stays
// -1 and signal 0.
void finish(Child& child, ScannerRun& result)
{
    ::close(child.errorPipe);
    ::close(child.outputPipe);
    int status = 0;

    // waitpid is retried only when interrupted by a signal.
    while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {}

    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
}

// Appends what the pipe holds; false once it is closed.
bool readSome(int fd, std::string& into)
{
    char buffer[4096];
    const auto n = ::read(fd, buffer, sizeof buffer);

    if (n > 0)
        into.append(buffer, (size_t)n);

    // End-of-file (0) and any error other than EINTR return false, which marks the pipe closed;
    // EINTR returns true with nothing appended.
    return n > 0 || (n < 0 && errno == EINTR);
}

// Reads until the non-blocking inotify descriptor has no more queued events, appending one entry
// per matching deletion or new version.
void drainWatch(int watch, const std::string& fileName, std::vector<OutputEvent>& events)
{
    // Aligned for inotify_event so the records in the buffer can be read through that type.
    alignas(inotify_event) char buffer[16384];

    for (;;) {
        const auto n = ::read(watch, buffer, sizeof buffer);

        if (n <= 0)
            return;

        for (char* p = buffer; p < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(p);

            // A record with a name belongs to a file inside the watched folder; others in that
            // folder are ignored.
            if (event->len > 0 && fileName == event->name) {
                if (event->mask & IN_DELETE)
                    events.push_back(OutputEvent::deleted);
                // IN_MOVED_TO catches a file renamed into place, IN_CLOSE_WRITE one written in
                // place; either counts as a new version.
                if (event->mask & (IN_MOVED_TO | IN_CLOSE_WRITE))
                    events.push_back(OutputEvent::written);
            }

            // Each record is the fixed header followed by `len` bytes of padded name.
            p += sizeof(inotify_event) + event->len;
        }
    }
}
}  // namespace

ScannerRun ScannerSandbox::run(const std::vector<std::string>& arguments, std::chrono::seconds deadline) const
{
    ScannerRun result;
    auto child = spawnScanner(rootFolder, environment, arguments);
    const auto end = std::chrono::steady_clock::now() + deadline;
    bool outputOpen = true;

    // The loop ends when standard error closes, not standard output; output left over is read
    // after the loop.
    for (bool open = true; open;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());

        if (left.count() <= 0) {
            ::kill(child.pid, SIGKILL);
            result.timedOut = true;
            break;
        }

        // A closed pipe is polled no more (-1), or poll would answer at once for ever.
        pollfd fds[2] = {{child.errorPipe, POLLIN, 0}, {outputOpen ? child.outputPipe : -1, POLLIN, 0}};

        // The wait is capped at one second and at the time left, so the deadline is checked at
        // least once a second: with 2500 ms left it waits at most 1000.
        if (::poll(fds, 2, (int)std::min<long long>(left.count(), 1000)) > 0) {
            // Standard output is read before standard error on each pass, so a pass that closes
            // standard error has already taken that pass's output.
            if (fds[1].revents != 0)
                outputOpen = readSome(child.outputPipe, result.standardOutput);
            if (fds[0].revents != 0)
                open = readSome(child.errorPipe, result.standardError);
        }
    }
    // What standard output still holds once standard error has closed.
    if (!result.timedOut)
        while (outputOpen && (outputOpen = readSome(child.outputPipe, result.standardOutput))) {}

    finish(child, result);
    return result;
}

ScannerRun ScannerSandbox::runWatching(const std::vector<std::string>& arguments, const fs::path& outputFile,
                                       std::vector<OutputEvent>& events) const
{
    // Non-blocking, so drainWatch returns as soon as the queue is empty.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);

    // The folder is watched rather than the file, because the file is deleted and written anew and
    // a watch on it would end with the first deletion.
    if (watch < 0 ||
        ::inotify_add_watch(watch, outputFile.parent_path().c_str(), IN_DELETE | IN_MOVED_TO | IN_CLOSE_WRITE) < 0)
        throw std::runtime_error("inotify failed");

    ScannerRun result;
    auto child = spawnScanner(rootFolder, environment, arguments);
    const auto fileName = outputFile.filename().string();
    bool outputOpen = true;

    for (bool open = true; open;) {
        pollfd fds[3] = {{child.errorPipe, POLLIN, 0}, {watch, POLLIN, 0}, {outputOpen ? child.outputPipe : -1, POLLIN, 0}};
        ::poll(fds, 3, 1000);
        drainWatch(watch, fileName, events);

        if (fds[2].revents != 0)
            outputOpen = readSome(child.outputPipe, result.standardOutput);

        if (fds[0].revents != 0)
            open = readSome(child.errorPipe, result.standardError);
    }

    finish(child, result);
    // A last drain after the child has ended picks up events queued after the loop's final pass.
    drainWatch(watch, fileName, events);
    ::close(watch);
    return result;
}

std::string readFile(const fs::path& path)
{
    // Binary mode returns CR, zero and byte-order-mark bytes unchanged; a file that cannot be
    // opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const std::string& contents)
{
    // trunc makes shorter contents replace a longer old file completely.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
}

std::vector<std::string> readPedalEntries(const fs::path& path)
{
    const auto bytes = readFile(path);
    std::u16string text;

    // Bytes are taken in pairs, low byte first, and an odd last byte is ignored: 0x41 0x00 becomes
    // u'A'.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        text.push_back((char16_t)((unsigned char)bytes[i] | ((unsigned char)bytes[i + 1] << 8)));

    if (!text.empty() && text.front() == 0xFEFF)
        text.erase(0, 1);

    // Entries here are paths and URIs the tests made: plain ASCII, so narrowing is safe.
    std::vector<std::string> entries;
    std::string line;

    for (const auto c : text) {
        // CR and LF both end an entry and empty entries are skipped, so a CRLF pair yields one
        // entry, not two.
        if (c == u'\r' || c == u'\n') {
            if (!line.empty())
                entries.push_back(line);
            line.clear();
        } else {
            line.push_back((char)c);
        }
    }

    if (!line.empty())
        entries.push_back(line);

    return entries;
}

std::string commandOutput(const std::string& command, const std::map<std::string, std::string>& environment)
{
    // env -i starts the command from an empty environment, then adds each name=value in single
    // quotes.
    std::string prefix = "env -i";

    for (const auto& [name, value] : environment)
        prefix += " '" + name + "=" + value + "'";

    std::string output;

    // Standard error is discarded; if popen fails the result is an empty string.
    if (auto* pipe = ::popen((prefix + " /bin/sh -c '" + command + "' 2>/dev/null").c_str(), "r")) {
        char buffer[4096];

        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            output.append(buffer, n);

        ::pclose(pipe);
    }

    return output;
}

std::vector<fs::path> copyFixture(const fs::path& source, const fs::path& folder, const std::string& stem, int count)
{
    std::vector<fs::path> copies;

    for (int i = 1; i <= count; ++i) {
        // Numbers below 10 get a leading zero: stem "plain", i = 3 and a ".clap" source give
        // "plain03.clap".
        const auto number = (i < 10 ? "0" : "") + std::to_string(i);
        const auto target = folder / (stem + number + source.extension().string());
        fs::copy_file(source, target, fs::copy_options::overwrite_existing);
        copies.push_back(target);
    }

    return copies;
}

std::vector<std::pair<std::string, int>> formatTotals(const ScannerRun& run)
{
    std::vector<std::pair<std::string, int>> totals;
    // "Format CLAP done. Total: 12" gives ("CLAP", 12); lines lacking the prefix at the start or
    // the middle text are skipped.
    const std::string prefix = "Format ", middle = " done. Total: ";

    for (const auto& line : run.errorLines()) {
        const auto at = line.find(middle);

        if (line.rfind(prefix, 0) == 0 && at != std::string::npos)
            totals.emplace_back(line.substr(prefix.size(), at - prefix.size()),
                                std::stoi(line.substr(at + middle.size())));
    }

    return totals;
}
