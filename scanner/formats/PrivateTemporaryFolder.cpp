#include "formats/PrivateTemporaryFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {
// A locked descriptor of the folder at path (not followed when it is a link), or -1.
int lockFolder(const fs::path& path, bool wait)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void removeAbandoned(const fs::path& base, const std::string& prefix)
{
    std::error_code error;

    for (const auto& entry : fs::directory_iterator(base, error)) {
        const auto name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0 || !entry.is_directory(error) || entry.is_symlink(error))
            continue;

        // Our name and nobody's lock: its run has ended without cleaning up.
        const int fd = lockFolder(entry.path(), false);
        if (fd < 0)
            continue;
        fs::remove_all(entry.path(), error);
        ::close(fd);
    }
}
}  // namespace

PrivateTemporaryFolder::PrivateTemporaryFolder(const juce::String& prefixText)
{
    const fs::path base = juce::File::getSpecialLocation(juce::File::tempDirectory).getFullPathName().toStdString();
    const auto prefix = prefixText.toStdString();

    removeAbandoned(base, prefix);

    // Made under a name the clean-up above never looks at and renamed once locked, so
    // that no other run can take it for abandoned in between.
    auto staging = (base / ("." + prefix + "XXXXXX")).string();
    if (::mkdtemp(staging.data()) == nullptr)
        return;

    lockDescriptor = lockFolder(staging, true);
    const auto final = base / (prefix + fs::path(staging).filename().string().substr(1 + prefix.size()));

    if (lockDescriptor < 0 || ::rename(staging.c_str(), final.c_str()) != 0) {
        ::rmdir(staging.c_str());
        if (lockDescriptor >= 0)
            ::close(lockDescriptor);
        lockDescriptor = -1;
        return;
    }

    folder = juce::File(juce::String::fromUTF8(final.c_str()));
}

PrivateTemporaryFolder::~PrivateTemporaryFolder()
{
    if (folder != juce::File()) {
        std::error_code ignored;
        fs::remove_all(folder.getFullPathName().toStdString(), ignored);
    }

    if (lockDescriptor >= 0)
        ::close(lockDescriptor);
}
