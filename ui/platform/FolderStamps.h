// Folders (and every sub-folder below them) with their modification times as
// they were when the stamps were taken; a later check tells whether any of
// them changed without listing a folder again. Adding, removing or renaming a
// file changes the time of the folder that holds it, and a new or removed
// sub-folder that of its parent. Editing a file in place changes none.
// Main thread only (plain value; no shared state).
#pragma once

#include <QByteArray>
#include <QStringList>

#include <cstdint>
#include <utility>
#include <vector>

class FolderStamps {
public:
    explicit FolderStamps(const QStringList& folders);

    // Whether `folders` are the stamped ones and none of them (nor any
    // stamped sub-folder) changed, appeared or went since.
    bool unchanged(const QStringList& folders) const;

private:
    void record(const QString& folder);

    QStringList m_folders;
    std::vector<std::pair<QByteArray, std::int64_t>> m_stamps;  // path, time in ns (-1: missing)
};
