#include "clap/ClapBundleSearch.h"

#include "rules/CandidatePath.h"

#include <dirent.h>
#include <sys/stat.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {
using FileIdentity = std::pair<dev_t, ino_t>;

bool isClapName(const std::string& name)
{
    // Case-sensitive, as file names are here: "X.CLAP" is not looked for.
    constexpr std::string_view extension = ".clap";
    return name.size() >= extension.size() &&
        name.compare(name.size() - extension.size(), extension.size(), extension) == 0;
}

bool isOnlyDots(const std::string& name)
{
    return name.find_first_not_of('.') == std::string::npos;
}

class Walk {
public:
    explicit Walk(bool recursiveToUse) : recursive(recursiveToUse) {}

    void root(const std::string& folder)
    {
        struct stat info {};
        if (!isUsableCandidatePath(std::string_view(folder)) || ::stat(folder.c_str(), &info) != 0 ||
            !S_ISDIR(info.st_mode))
            return;
        if (seenFolders.insert({info.st_dev, info.st_ino}).second)
            walk(folder);
    }

    juce::StringArray found;

private:
    void walk(const std::string& folder)
    {
        // Names first and the folder closed again, so that deep trees never hold more
        // than one directory handle open.
        std::vector<std::string> names;
        if (auto* dir = ::opendir(folder.c_str())) {
            while (const auto* entry = ::readdir(dir))
                if (!isOnlyDots(entry->d_name))
                    names.emplace_back(entry->d_name);
            ::closedir(dir);
        }

        const auto prefix = folder.back() == '/' ? folder : folder + "/";

        for (const auto& name : names) {
            const auto path = prefix + name;
            struct stat info {};

            // stat follows links; a dangling one, or a name that cannot be carried, is
            // no candidate and nothing below it is looked at.
            if (::stat(path.c_str(), &info) != 0 || !isUsableCandidatePath(std::string_view(path)))
                continue;

            const FileIdentity identity{info.st_dev, info.st_ino};

            if (S_ISDIR(info.st_mode)) {
                if (!seenFolders.insert(identity).second)
                    continue;
                if (isClapName(name))
                    found.add(juce::String::fromUTF8(path.data(), (int)path.size()));
                if (recursive)
                    walk(path);
            } else if (S_ISREG(info.st_mode) && isClapName(name) && seenFiles.insert(identity).second) {
                found.add(juce::String::fromUTF8(path.data(), (int)path.size()));
            }
        }
    }

    const bool recursive;
    std::set<FileIdentity> seenFolders, seenFiles;
};
}  // namespace

juce::StringArray findClapCandidates(const juce::FileSearchPath& folders, bool recursive)
{
    Walk walk(recursive);

    for (int i = 0; i < folders.getNumPaths(); ++i)
        walk.root(folders[i].getFullPathName().toStdString());

    return std::move(walk.found);
}
