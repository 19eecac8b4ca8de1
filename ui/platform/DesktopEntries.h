// Installed applications as freedesktop desktop entries: the
// applications/*.desktop files under XDG_DATA_HOME and XDG_DATA_DIRS.
// An application's bundle id is its desktop-file id without the ".desktop"
// suffix ("org.gnome.Terminal"), the form launchers and sandboxes record.
// Main thread only (current() keeps one cached index).
#pragma once

#include <QHash>
#include <QIcon>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

struct DesktopEntry {
    QString id;  // desktop-file id without ".desktop"
    QString path;  // the .desktop file
    QString name;  // Name, in the user's language when the entry has it
    QString iconName;  // Icon: a theme icon name or an absolute file path
    QString executable;  // file name of the program Exec runs; empty when none
    bool terminal = false;
};

class DesktopEntries {
public:
    // The applications folders, most important first: $XDG_DATA_HOME (default
    // ~/.local/share), then each of $XDG_DATA_DIRS (default /usr/local/share:/usr/share).
    static QStringList applicationDirectories();

    // Reads every entry of these folders now. An id found in an earlier folder
    // hides the same id in later ones (a Hidden=true entry hides it entirely).
    explicit DesktopEntries(const QStringList& applicationDirs);

    // The index for the current environment; re-read only when one of the
    // folders changed (cheap to call every few seconds).
    static std::shared_ptr<const DesktopEntries> current();

    std::optional<DesktopEntry> entry(const QString& id) const;
    // The entry whose program has this file name, when exactly one entry claims
    // it and it is not a shell, interpreter or sandbox launcher.
    std::optional<QString> idForExecutable(const QString& fileName) const;
    // The id of the entry file at this path (relative to its applications
    // folder, "/" turned into "-"), whether or not the file is indexed.
    QString idForPath(const QString& path) const;

    // One entry file; nothing unless it is a visible application entry.
    static std::optional<DesktopEntry> parse(const QString& path, const QString& id);
    // The program of an Exec line: the first word after "env" and VAR=value words.
    static QString programOfExec(const QString& exec);

private:
    QStringList m_dirs;
    QHash<QString, DesktopEntry> m_entries;
    QHash<QString, QString> m_byExecutable;  // empty value: claimed by several
};

// The icon of an entry's Icon value: the file for an absolute path, else the
// icon theme's (with /usr/share/pixmaps as last resort); null when not found.
QIcon iconForDesktopIcon(const QString& iconName);
