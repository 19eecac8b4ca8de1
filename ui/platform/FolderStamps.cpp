/*
 * Records each given folder, and every sub-folder of those that are directories, with its stat
 * modification time. unchanged() first compares the folder list, then stats every recorded path
 * again. A sub-folder that appears later is noticed only through its parent's changed time.
 */
#include "platform/FolderStamps.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

std::int64_t modificationTime(const QByteArray& path)
{
    struct stat info {};
    // A missing path and a non-directory both give -1, so a folder that vanishes or turns into a
    // file no longer matches its stamp.
    if (::stat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return -1;
    return std::int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
}

}  // namespace

FolderStamps::FolderStamps(const QStringList& folders) : m_folders(folders)
{
    for (const QString& folder : folders) {
        record(folder);
        // A missing folder is still recorded as -1, so its later appearance counts as a change.
        if (!QFileInfo(folder).isDir())
            continue;
        QDirIterator it(folder, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            record(it.next());
    }
}

bool FolderStamps::unchanged(const QStringList& folders) const
{
    if (folders != m_folders)
        return false;
    for (const auto& [path, time] : m_stamps)
        if (modificationTime(path) != time)
            return false;
    return true;
}

void FolderStamps::record(const QString& folder)
{
    QByteArray path = QFile::encodeName(folder);
    const std::int64_t time = modificationTime(path);
    m_stamps.emplace_back(std::move(path), time);
}
