/*
 * Lists the processes under a proc root and keeps those owned by this user. For each it reads its
 * stat fields, the launch variables in its environment and its program names, and its systemd unit
 * when nothing stronger names it. readProcess caches the costly reads per pid, keyed by start time
 * and command name, and each walk drops the entries of pids it did not read. classify then gives
 * each process an application id from the desktop entries, and marks it regular unless its parent
 * belongs to the same application. Each icon name is looked up once.
 */
#include "platform/LinuxApplications.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <charconv>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Upper bound for readProcFile: reading stops once the data reaches it, so the result can run up
// to one 4096-byte chunk past it.
constexpr qsizetype kMaxProcFileBytes = 256 * 1024;

// The blank-separated field `index` of `fields` (empty when there are fewer).
// The walk reads every process's stat each time and most environments once:
// views, where splitting would copy each field.
QByteArrayView fieldAt(QByteArrayView fields, qsizetype index)
{
    qsizetype start = 0;
    // Each step moves past the next blank: for index 2 of "S 1 42", start goes 0 → 2 → 4, and the
    // slice to the end gives "42".
    for (qsizetype n = 0; n < index; ++n) {
        start = fields.indexOf(' ', start);
        if (start < 0)
            return {};
        ++start;
    }
    const qsizetype end = fields.indexOf(' ', start);
    return fields.sliced(start, (end < 0 ? fields.size() : end) - start);
}

// /proc files report no size; read them in small steps with plain system
// calls, since the whole walk runs every few seconds.
QByteArray readProcFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray data;
    char chunk[4096];
    while (data.size() < kMaxProcFileBytes) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got <= 0)
            break;
        data.append(chunk, qsizetype(got));
    }
    ::close(fd);
    return data;
}

QString fileNameOf(QString path)
{
    // The kernel adds this suffix to the link of a replaced or removed binary; the 10 chopped
    // characters are its length.
    if (path.endsWith(QLatin1String(" (deleted)")))
        path.chop(10);
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// Undoes systemd's unit-name escaping ("\x2d" for "-").
QString unescapeUnit(const QString& text)
{
    QByteArray out;
    const QByteArray raw = text.toUtf8();
    for (qsizetype i = 0; i < raw.size(); ++i) {
        // Both hex digits must exist. "\x2d" is read as 0x2d, and the loop then skips the three
        // characters after the backslash; a backslash without two valid hex digits is copied as it
        // stands.
        if (raw[i] == '\\' && i + 3 < raw.size() && raw[i + 1] == 'x') {
            bool ok = false;
            const int value = raw.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out += char(value);
                i += 3;
                continue;
            }
        }
        out += raw[i];
    }
    return QString::fromUtf8(out);
}

}  // namespace

LinuxApplications::LinuxApplications(QString procRoot, EntriesSource entries)
    : m_procRoot(std::move(procRoot)), m_entries(std::move(entries)), m_uid(::getuid())
{}

QString LinuxApplications::appIdOfUnit(const QString& unit)
{
    if (!unit.startsWith(QLatin1String("app-")))
        return {};
    // For "app-gnome-org.gnome.Terminal-1234.scope" the scope branch leaves
    // "gnome-org.gnome.Terminal", and the last dash then gives "org.gnome.Terminal".
    QString body = unit.mid(4);
    if (body.endsWith(QLatin1String(".scope"))) {
        body.chop(6);
        // Scopes end in a random part.
        const auto dash = body.lastIndexOf(u'-');
        // No dash, or one at the very start, leaves no name before the random part.
        if (dash <= 0)
            return {};
        body.truncate(dash);
    } else if (body.endsWith(QLatin1String(".service"))) {
        body.chop(8);
        // A template instance such as "foo@1" keeps only "foo".
        if (const auto at = body.indexOf(u'@'); at >= 0)
            body.truncate(at);
    } else if (body.endsWith(QLatin1String(".slice"))) {
        body.chop(6);
    } else {
        return {};
    }
    // Dashes inside the id are escaped, so the last dash ends the launcher part.
    const QString id = unescapeUnit(body.mid(body.lastIndexOf(u'-') + 1));
    // Without any dash the whole body is taken; an empty or path-like result names no application.
    if (id.isEmpty() || id.contains(u'/'))
        return {};
    return id;
}

std::optional<LinuxApplications::ProcessFacts> LinuxApplications::readProcess(std::int64_t pid,
                                                                              const DesktopEntries& entries)
{
    const QString dir = m_procRoot + u'/' + QString::number(pid);
    const QByteArray dirPath = QFile::encodeName(dir);
    struct stat info {};
    if (::stat(dirPath.constData(), &info) != 0 || info.st_uid != m_uid)
        return std::nullopt;  // gone, or another user's: not part of this session

    // "pid (comm) state ppid … starttime(22nd field) …"; comm may hold anything, ")" included.
    const QByteArray stat = readProcFile(dir + QStringLiteral("/stat"));
    const auto close = stat.lastIndexOf(')');
    const auto open = stat.indexOf('(');
    if (close < 0 || open < 0 || open > close)
        return std::nullopt;
    // close + 2 skips ") ", so fields begins at the state field. Index 1 is then the parent pid,
    // and index 19 the start time (field 22 minus the three before state); min keeps a cut-off
    // stat in range.
    const QByteArrayView fields = QByteArrayView(stat).sliced(std::min(close + 2, stat.size()));
    const QByteArrayView startTime = fieldAt(fields, 19);
    if (startTime.isEmpty())
        return std::nullopt;
    // Start time and "(comm" together: a reused pid, or a process whose command name changed, no
    // longer matches and is read afresh.
    const QByteArray identity = startTime.toByteArray() + ' ' + stat.mid(open, close - open);

    auto cached = m_cache.find(pid);
    if (cached == m_cache.end() || cached->identity != identity) {
        ProcessFacts facts;
        facts.pid = pid;
        const QByteArray environment = readProcFile(dir + QStringLiteral("/environ"));
        // Entries are NUL-separated, and a last one without a terminator runs to the end. For a
        // repeated name the later entry wins.
        for (qsizetype start = 0; start < environment.size();) {
            qsizetype end = environment.indexOf('\0', start);
            if (end < 0)
                end = environment.size();
            const QByteArrayView entry = QByteArrayView(environment).sliced(start, end - start);
            start = end + 1;
            // The slice offsets are the prefix lengths: 26, 30 and 11.
            if (entry.startsWith("GIO_LAUNCHED_DESKTOP_FILE="))
                facts.launchedDesktopFile = QFile::decodeName(entry.sliced(26).toByteArray());
            else if (entry.startsWith("GIO_LAUNCHED_DESKTOP_FILE_PID="))
                facts.launchedPid = entry.sliced(30).toByteArray().toLongLong();
            else if (entry.startsWith("FLATPAK_ID="))
                facts.flatpakId = QString::fromUtf8(entry.sliced(11));
        }
        const QByteArray cmdline = readProcFile(dir + QStringLiteral("/cmdline"));
        // The file name of argv[0]; without any NUL, indexOf gives -1 and left takes the whole
        // file.
        facts.commandName = fileNameOf(QFile::decodeName(cmdline.left(cmdline.indexOf('\0'))));
        char target[4096];
        const auto length =
            ::readlink(QFile::encodeName(dir + QStringLiteral("/exe")).constData(), target, sizeof target);
        // readlink fails when the exe link cannot be read, leaving executable empty. It writes no
        // terminator, so the returned length bounds the name.
        if (length > 0)
            facts.executable = fileNameOf(QFile::decodeName(QByteArray(target, int(length))));
        cached = m_cache.insert(pid, {identity, facts, 0});
    }
    // The parent pid is read on every walk, since it can change while the identity stays the same.
    ProcessFacts facts = cached->facts;
    facts.parentPid = fieldAt(fields, 1).toByteArray().toLongLong();

    // The unit is the weakest sign; skip reading it when a stronger one decides.
    facts.unitAppId.clear();
    // Each of these, when it holds, makes classify's ownerOf return before it looks at the unit.
    const bool decided = (!facts.launchedDesktopFile.isEmpty() && facts.launchedPid == pid) ||
        !facts.flatpakId.isEmpty() || (!facts.executable.isEmpty() && entries.idForExecutable(facts.executable)) ||
        (!facts.commandName.isEmpty() && entries.idForExecutable(facts.commandName));
    if (decided)
        return facts;
    // After unitSettleReads reads, the last unit found, possibly none, is reused without opening
    // cgroup.
    if (cached->unitReads >= unitSettleReads) {
        facts.unitAppId = cached->facts.unitAppId;
        return facts;
    }
    // Read again on the next walks: systemd moves a launched process into its unit just after start.
    const QByteArray cgroup = readProcFile(dir + QStringLiteral("/cgroup"));
    for (const QByteArray& line : cgroup.split('\n')) {
        // Lines look like "0::/user.slice/…/app-….scope": the path follows the second colon. Its
        // components are tried from the innermost outward, and the first that names an app wins.
        const auto colon = line.indexOf(':', line.indexOf(':') + 1);
        if (colon < 0)
            continue;
        const QList<QByteArray> units = line.mid(colon + 1).split('/');
        for (auto it = units.crbegin(); it != units.crend(); ++it) {
            const QString id = appIdOfUnit(QString::fromUtf8(*it));
            if (!id.isEmpty()) {
                facts.unitAppId = id;
                break;
            }
        }
        if (!facts.unitAppId.isEmpty())
            break;
    }
    // Counted also when no unit was found, so the reads stop after unitSettleReads walks either
    // way.
    ++cached->unitReads;
    cached->facts.unitAppId = facts.unitAppId;
    return facts;
}

QList<RunningApplication> LinuxApplications::classify(const QList<ProcessFacts>& processes,
                                                      const DesktopEntries& entries)
{
    struct Owner {
        QString id;
        bool launchedHere = false;
    };
    // A process's own signs first (it was launched as the entry, it runs the
    // entry's program), then what it inherited from whoever started it.
    auto ownerOf = [&entries](const ProcessFacts& p) -> Owner {
        if (!p.launchedDesktopFile.isEmpty() && p.launchedPid == p.pid)
            return {entries.idForPath(p.launchedDesktopFile), true};
        if (!p.flatpakId.isEmpty())
            return {p.flatpakId, false};
        for (const QString& program : {p.executable, p.commandName}) {
            if (program.isEmpty())
                continue;
            if (auto id = entries.idForExecutable(program))
                return {*id, false};
        }
        // The launch record is the nearer ancestor's word: a program started
        // from inside some application's unit still carries its own record.
        if (!p.launchedDesktopFile.isEmpty())
            return {entries.idForPath(p.launchedDesktopFile), false};
        if (!p.unitAppId.isEmpty())
            return {p.unitAppId, false};
        return {};
    };

    // A first pass fixes every owner, so each process can be compared with its parent whatever
    // their order in the list.
    QList<Owner> owners;
    owners.reserve(processes.size());
    QHash<std::int64_t, QString> idOfPid;
    for (const ProcessFacts& p : processes) {
        owners << ownerOf(p);
        if (!owners.last().id.isEmpty())
            idOfPid.insert(p.pid, owners.last().id);
    }

    QList<RunningApplication> snapshot;
    for (qsizetype i = 0; i < processes.size(); ++i) {
        const ProcessFacts& p = processes[i];
        const Owner& owner = owners[i];
        if (owner.id.isEmpty())
            continue;
        RunningApplication app;
        app.pid = p.pid;
        // A process that was not itself launched as the entry is regular only if its parent has
        // another owner or none. If parent 100 and its child 101 are both owned by "org.x", the
        // child is not regular. A parent outside the list reads as empty and so counts as
        // different.
        app.regular = owner.launchedHere || idOfPid.value(p.parentPid) != owner.id;
        app.bundleId = owner.id;
        if (const auto entry = entries.entry(owner.id)) {
            if (!entry->name.isEmpty())
                app.name = entry->name;
            if (app.regular)
                app.icon = iconFor(entry->iconName);
        }
        snapshot << app;
    }
    return snapshot;
}

QList<RunningApplication> LinuxApplications::runningApplications()
{
    // Listed with plain system calls: QDir would make and sort a string of
    // every entry, every few seconds while the mixer is shown.
    QList<std::int64_t> pids;
    if (DIR* proc = ::opendir(QFile::encodeName(m_procRoot).constData())) {
        while (const dirent* entry = ::readdir(proc)) {
            const std::string_view name(entry->d_name);
            std::int64_t pid = 0;
            // Only names made wholly of digits with a positive value count; "self" and the like
            // fail from_chars or leave characters over.
            const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
            if (error == std::errc() && end == name.data() + name.size() && pid > 0)
                pids << pid;
        }
        ::closedir(proc);
    }
    // readdir gives no order; sorting puts processes and the snapshot in ascending pid order.
    std::sort(pids.begin(), pids.end());

    // One set of desktop entries serves the whole walk.
    const std::shared_ptr<const DesktopEntries> entries = m_entries();
    QList<ProcessFacts> processes;
    QSet<std::int64_t> alive;
    for (const std::int64_t pid : std::as_const(pids)) {
        // Processes that vanished or belong to another user are neither listed nor counted as
        // alive.
        if (auto facts = readProcess(pid, *entries)) {
            processes << *facts;
            alive.insert(pid);
        }
    }
    // After each walk the cache holds only pids read in that walk.
    m_cache.removeIf([&alive](auto it) { return !alive.contains(it.key()); });
    return classify(processes, *entries);
}

std::optional<InstalledApplication> LinuxApplications::installedApplication(const QString& bundleId)
{
    const auto entry = m_entries()->entry(bundleId);
    if (!entry)
        return std::nullopt;
    // Falls back to the entry's id when the entry has no name.
    return InstalledApplication{entry->path, entry->name.isEmpty() ? entry->id : entry->name, iconFor(entry->iconName)};
}

std::optional<QString> LinuxApplications::environmentValue(const QString& name)
{
    const QByteArray key = name.toLocal8Bit();
    // Unset and set-but-empty differ: only an unset variable gives nullopt.
    if (!qEnvironmentVariableIsSet(key.constData()))
        return std::nullopt;
    return qEnvironmentVariable(key.constData());
}

QIcon LinuxApplications::iconFor(const QString& iconName)
{
    // Every name is resolved once and kept for this object's lifetime, whatever icon it resolves
    // to.
    const auto found = m_icons.constFind(iconName);
    if (found != m_icons.cend())
        return *found;
    const QIcon icon = iconForDesktopIcon(iconName);
    m_icons.insert(iconName, icon);
    return icon;
}

ApplicationPlatform& systemApplications()
{
    // One instance for the whole program, made on the first call.
    static LinuxApplications platform;
    return platform;
}
