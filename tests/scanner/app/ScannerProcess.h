// Runs LudwellPluginScanner as a child process inside a private folder tree, so that the
// user's own plug-in folders, temporary folder and display never reach it. Test thread only.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct ScannerRun {
    int exitCode = -1;  // set when the program ended by itself
    int signal = 0;  // set when a signal ended it
    bool timedOut = false;  // it was still running at the deadline and was killed
    std::string standardError;
    std::string standardOutput;

    std::vector<std::string> errorLines() const;
    bool endedNormally() const { return signal == 0 && exitCode == 0; }
};

// One write of the output file as seen from outside: the file was deleted, or a new
// version of it appeared.
enum class OutputEvent { deleted, written };

class ScannerSandbox {
public:
    // Creates <temp>/scanner-test-XXXXXX with empty home, tmp, clap, vst3 and lv2 folders.
    ScannerSandbox();
    ~ScannerSandbox();

    const std::filesystem::path& root() const { return rootFolder; }
    std::filesystem::path home() const { return rootFolder / "home"; }
    std::filesystem::path tmp() const { return rootFolder / "tmp"; }
    std::filesystem::path clapFolder() const { return rootFolder / "clap"; }
    std::filesystem::path vst3Folder() const { return rootFolder / "vst3"; }
    std::filesystem::path lv2Folder() const { return rootFolder / "lv2"; }
    std::filesystem::path pedalFile() const { return tmp() / "LudwellDeadPedal.txt"; }

    // Environment of the child: HOME, TMPDIR, PATH and the three plug-in path variables
    // (by default the sandbox's own folders). Set an entry to override; no DISPLAY and no
    // session bus are passed on.
    std::map<std::string, std::string> environment;

    // Runs the scanner with these arguments in the sandbox root and waits for it, at
    // most `deadline`: a scanner still running then is killed (SIGKILL) and the run is
    // marked timedOut, so a scan that never ends fails its test instead of hanging it.
    ScannerRun run(const std::vector<std::string>& arguments,
                   std::chrono::seconds deadline = std::chrono::seconds(60)) const;

    // Same, and records every deletion and new version of `outputFile` as it happens.
    ScannerRun runWatching(const std::vector<std::string>& arguments, const std::filesystem::path& outputFile,
                           std::vector<OutputEvent>& events) const;

private:
    std::filesystem::path rootFolder;
};

// The built scanner program.
std::filesystem::path scannerProgram();

// Reads a whole file (empty when it cannot be read).
std::string readFile(const std::filesystem::path&);
void writeFile(const std::filesystem::path&, const std::string& contents);

// The entries of the dead-man's-pedal file (UTF-16LE with BOM, one entry a line).
std::vector<std::string> readPedalEntries(const std::filesystem::path&);

// Output of a command (its standard output), run through /bin/sh with extra variables.
std::string commandOutput(const std::string& command, const std::map<std::string, std::string>& environment);

// Puts `count` copies of the file `source` into `folder`, named <stem>NN<extension>.
std::vector<std::filesystem::path> copyFixture(const std::filesystem::path& source, const std::filesystem::path& folder,
                                               const std::string& stem, int count);

// The counter value at the end of every format, in the order the log reports them:
// ("VST3", 11), ("LV2", 153), ...
std::vector<std::pair<std::string, int>> formatTotals(const ScannerRun&);
