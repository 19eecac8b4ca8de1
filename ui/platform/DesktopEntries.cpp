/*
 * Scans the applications folders for .desktop files, parses the main group of each, and indexes
 * the results by id and by program file name. The constructor walks the folders in order, and the
 * first file to claim an id decides it, even when that file turns out hidden or is not an
 * application. It then builds the executable map, where a name claimed by two entries is left
 * blank. current() keeps one shared index and rebuilds it only when FolderStamps reports a change.
 * iconForDesktopIcon resolves an Icon value on its own.
 */
#include "platform/DesktopEntries.h"

#include "platform/FolderStamps.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

namespace {

// Programs that start other programs: matching a process by them would tie
// every script or sandboxed app to whichever entry happens to run them.
const QSet<QString>& wrapperPrograms()
{
    static const QSet<QString> names{
        "env",      "sh",     "bash",    "dash",    "zsh",         "fish",        "flatpak",  "snap", "gtk-launch",
        "xdg-open", "python", "python2", "python3", "perl",        "ruby",        "java",     "node", "gjs",
        "mono",     "wine",   "sudo",    "pkexec",  "systemd-run", "dbus-launch", "exo-open", "gio",  "kioclient5",
    };
    return names;
}

QString unescapeValue(const QString& raw)
{
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        // A lone backslash at the very end has nothing to escape and is copied as it is.
        if (c != u'\\' || i + 1 == raw.size()) {
            out += c;
            continue;
        }
        const QChar n = raw.at(++i);
        if (n == u's')
            out += u' ';
        else if (n == u'n')
            out += u'\n';
        else if (n == u't')
            out += u'\t';
        else if (n == u'r')
            out += u'\r';
        else if (n == u'\\')
            out += u'\\';
        else {
            out += c;
            out += n;
        }
    }
    return out;
}

// The user's message language as the locale-suffix candidates a desktop entry
// may use, most specific first: lang_COUNTRY@MOD, lang_COUNTRY, lang@MOD, lang.
QStringList localeKeys()
{
    QString value;
    // The first non-empty variable wins, in the order LC_ALL, LC_MESSAGES, LANG.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        value = qEnvironmentVariable(var);
        if (!value.isEmpty())
            break;
    }
    if (value.isEmpty() || value == u"C" || value == u"POSIX")
        return {};
    QString modifier;
    if (const auto at = value.indexOf(u'@'); at >= 0) {
        modifier = value.mid(at + 1);
        value.truncate(at);
    }
    if (const auto dot = value.indexOf(u'.'); dot >= 0)
        value.truncate(dot);
    // Example: "de_AT.UTF-8@euro" gives modifier "euro", value "de_AT", lang "de" and country
    // "AT", so the keys are de_AT@euro, de_AT, de@euro, de.
    const QString lang = value.section(u'_', 0, 0);
    const QString country = value.contains(u'_') ? value.section(u'_', 1) : QString();
    QStringList keys;
    if (!country.isEmpty() && !modifier.isEmpty())
        keys << lang + u'_' + country + u'@' + modifier;
    if (!country.isEmpty())
        keys << lang + u'_' + country;
    if (!modifier.isEmpty())
        keys << lang + u'@' + modifier;
    keys << lang;
    return keys;
}

// Splits an Exec value into words, honouring double quotes and the
// backslash escapes allowed inside them.
QStringList execWords(const QString& exec)
{
    QStringList words;
    QString word;
    // inWord stays true after an opening quote, so "" yields an empty word. Quoted and unquoted
    // text with no space between them join into one word: env "A B"x c splits into env, A Bx, c.
    bool inWord = false;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (quoted) {
            // Outside quotes a backslash is an ordinary character. Inside quotes, a backslash at
            // the very end falls through and is kept. An unclosed quote runs to the end and its
            // word is still kept.
            if (c == u'\\' && i + 1 < exec.size()) {
                word += exec.at(++i);
            } else if (c == u'"') {
                quoted = false;
            } else {
                word += c;
            }
        } else if (c == u'"') {
            quoted = true;
            inWord = true;
        } else if (c.isSpace()) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words << word;
    return words;
}

QString stripDesktopSuffix(QString id)
{
    // 8 is the length of ".desktop".
    if (id.endsWith(u".desktop"))
        id.chop(8);
    return id;
}

}  // namespace

QStringList DesktopEntries::applicationDirectories()
{
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, like an unset one.
    if (home.isEmpty() || !QDir::isAbsolutePath(home))
        home = QDir::homePath() + QStringLiteral("/.local/share");
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty())
        dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    QStringList dirs{QDir::cleanPath(home + QStringLiteral("/applications"))};
    for (const QString& dir : dataDirs.split(u':', Qt::SkipEmptyParts)) {
        if (!QDir::isAbsolutePath(dir))
            continue;
        const QString apps = QDir::cleanPath(dir + QStringLiteral("/applications"));
        // Duplicates are dropped at their later position, and the home folder always stays first.
        if (!dirs.contains(apps))
            dirs << apps;
    }
    return dirs;
}

DesktopEntries::DesktopEntries(const QStringList& applicationDirs) : m_dirs(applicationDirs)
{
    QSet<QString> seen;  // ids decided by an earlier folder, hidden ones included
    for (const QString& dir : m_dirs) {
        QDirIterator it(dir, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString id = idForPath(path);
            // The id is marked as seen before parsing, so a file that fails to parse, is hidden or
            // is not an application still hides the same id in every later folder.
            if (seen.contains(id))
                continue;
            seen.insert(id);
            if (auto parsed = parse(path, id))
                m_entries.insert(id, *parsed);
        }
    }
    for (const DesktopEntry& e : std::as_const(m_entries)) {
        // Terminal programs and wrappers never enter the executable map, so idForExecutable never
        // returns them.
        if (e.executable.isEmpty() || e.terminal || wrapperPrograms().contains(e.executable))
            continue;
        const auto found = m_byExecutable.constFind(e.executable);
        // The first claim stores the id, and any later claim stores an empty string that stays
        // empty. Example: two entries both running "firefox" leave "firefox" mapped to "".
        m_byExecutable.insert(e.executable, found == m_byExecutable.cend() ? e.id : QString());
    }
}

std::shared_ptr<const DesktopEntries> DesktopEntries::current()
{
    // Asked for once per listed application every few seconds: the check is
    // a handful of stat calls, and the folders are read again only when they changed.
    static std::shared_ptr<const DesktopEntries> cached;
    static std::optional<FolderStamps> stamps;
    const QStringList dirs = applicationDirectories();
    // The index is rebuilt when there is no index yet, on the first call, or when the folder list
    // or any folder has changed.
    if (!cached || !stamps || !stamps->unchanged(dirs)) {
        stamps.emplace(dirs);  // before the read: a change during it is seen next time
        cached = std::make_shared<const DesktopEntries>(dirs);
    }
    return cached;
}

std::optional<DesktopEntry> DesktopEntries::entry(const QString& id) const
{
    // The id may be passed with or without ".desktop".
    const auto found = m_entries.constFind(stripDesktopSuffix(id));
    if (found == m_entries.cend())
        return std::nullopt;
    return *found;
}

std::optional<QString> DesktopEntries::idForExecutable(const QString& fileName) const
{
    const auto found = m_byExecutable.constFind(fileName);
    // An empty value marks a program shared by several entries, which counts as no match.
    if (found == m_byExecutable.cend() || found->isEmpty())
        return std::nullopt;
    return *found;
}

QString DesktopEntries::idForPath(const QString& path) const
{
    const QString clean = QDir::cleanPath(path);
    for (const QString& dir : m_dirs) {
        // Adding "/" stops "/usr/share/applications2" from matching "/usr/share/applications".
        // Example: ".../applications/kde4/foo.desktop" gives "kde4-foo".
        if (clean.startsWith(dir + u'/'))
            return stripDesktopSuffix(clean.mid(dir.size() + 1).replace(u'/', u'-'));
    }
    // A path outside every folder falls back to its bare file name.
    return stripDesktopSuffix(QFileInfo(clean).fileName());
}

std::optional<DesktopEntry> DesktopEntries::parse(const QString& path, const QString& id)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    // Entries are small; anything huge is not one.
    if (file.size() > 1024 * 1024)
        return std::nullopt;

    QHash<QString, QString> values;
    bool inMainGroup = false;
    while (!file.atEnd()) {
        // Lines are trimmed first, so indented comments and groups are recognised too.
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            // Groups before [Desktop Entry] are skipped; once it has been read, the next group
            // header ends the whole file.
            if (inMainGroup)
                break;  // the main group is over; actions follow
            inMainGroup = line == u"[Desktop Entry]";
            continue;
        }
        if (!inMainGroup)
            continue;
        const auto eq = line.indexOf(u'=');
        // eq <= 0 skips lines with no "=" and lines whose key would be empty.
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        // The first value of a key wins and later repeats are ignored. Localized keys such as
        // Name[de] are stored under their full text.
        if (!values.contains(key))
            values.insert(key, unescapeValue(line.mid(eq + 1).trimmed()));
    }

    // Only Type=Application counts, and Hidden=true rejects the entry.
    if (values.value(QStringLiteral("Type")) != u"Application" || values.value(QStringLiteral("Hidden")) == u"true")
        return std::nullopt;

    DesktopEntry entry;
    entry.id = id;
    entry.path = path;
    entry.name = values.value(QStringLiteral("Name"));
    // The first locale key with a non-empty Name wins; when none has one, the plain Name stays.
    for (const QString& locale : localeKeys()) {
        const QString localized = values.value(QStringLiteral("Name[%1]").arg(locale));
        if (!localized.isEmpty()) {
            entry.name = localized;
            break;
        }
    }
    entry.iconName = values.value(QStringLiteral("Icon"));
    // Only the file name of the program is kept: Exec "/usr/bin/foo --x" gives "foo".
    entry.executable = QFileInfo(programOfExec(values.value(QStringLiteral("Exec")))).fileName();
    entry.terminal = values.value(QStringLiteral("Terminal")) == u"true";
    return entry;
}

QString DesktopEntries::programOfExec(const QString& exec)
{
    const QStringList words = execWords(exec);
    qsizetype i = 0;
    // Example: "env LANG=C -i foo %U" skips LANG=C and -i and returns "foo". When only options and
    // assignments follow env, the result is empty.
    if (i < words.size() && QFileInfo(words[i]).fileName() == u"env") {
        ++i;
        while (i < words.size() && (words[i].startsWith(u'-') || words[i].contains(u'=')))
            ++i;
    }
    return i < words.size() ? words[i] : QString();
}

QIcon iconForDesktopIcon(const QString& iconName)
{
    if (iconName.isEmpty())
        return {};
    if (QDir::isAbsolutePath(iconName))
        return QFileInfo::exists(iconName) ? QIcon(iconName) : QIcon();
    // Some platform plug-ins (offscreen among them) search no system icon
    // folder at all; application icons live there.
    static const bool searchPathsReady = [] {
        QStringList paths = QIcon::themeSearchPaths();
        for (const QString& dir : QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
                                                            QStringLiteral("icons"), QStandardPaths::LocateDirectory)) {
            if (!paths.contains(dir))
                paths << dir;
        }
        QIcon::setThemeSearchPaths(paths);
        if (QIcon::themeName().isEmpty())
            QIcon::setThemeName(QStringLiteral("hicolor"));
        return true;
    }();
    Q_UNUSED(searchPathsReady);
    if (QIcon::hasThemeIcon(iconName))
        return QIcon::fromTheme(iconName);
    // The pixmaps folder is tried with .png, then .svg, then .xpm, and the first file that exists
    // wins.
    for (const char* suffix : {".png", ".svg", ".xpm"}) {
        const QString pixmap = QStringLiteral("/usr/share/pixmaps/") + iconName + QLatin1String(suffix);
        if (QFileInfo::exists(pixmap))
            return QIcon(pixmap);
    }
    return {};
}
