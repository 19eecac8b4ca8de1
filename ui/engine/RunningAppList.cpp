/*
 * Builds the list of applications the user can route. runningApps first defers to demoApps, so a
 * set demonstration list replaces the platform snapshot entirely. Otherwise each qualifying
 * regular process becomes one entry that gathers the pids of every process in the same snapshot
 * whose bundle id is its own or lies below it. Entries are then ordered by a case-folded, composed
 * form of their names. Both entry points without a platform argument read systemApplications() and
 * pass it on.
 */
#include "engine/RunningAppList.h"

#include "platform/RunningApplications.h"

#include <QSet>

#include <algorithm>

namespace {

const QString kOwnBundlePrefix = QStringLiteral("com.orvane.harmova");
// Demonstration pids count up from here by position in the list: the third piece gets 1003.
constexpr std::int64_t kFirstDemoPid = 1001;

// A helper belongs to an application when its bundle id is the application's
// or lies below it ("com.example.app.agent" for "com.example.app").
bool belongsTo(const QString& candidate, const QString& bundleId)
{
    // Equal lengths need an exact match; otherwise the id must extend bundleId at a dot, so
    // "com.example.appx" does not belong to "com.example.app", because the character after the
    // prefix is 'x'.
    return candidate.size() == bundleId.size()
        ? candidate == bundleId
        : candidate.startsWith(bundleId) && candidate.size() > bundleId.size() && candidate.at(bundleId.size()) == u'.';
}

// Names compare by the code points of their lower-cased composed forms, so
// canonically equivalent spellings are equal and no locale rules apply.
QList<uint> sortKey(const QString& name)
{
    // Compared as whole code-point sequences, so "Éclair" and "éclair" get the same key.
    return name.toLower().normalized(QString::NormalizationForm_C).toUcs4();
}

}  // namespace

QList<RunningApp> RunningAppList::runningApps()
{
    return runningApps(systemApplications());
}

QList<RunningApp> RunningAppList::runningApps(ApplicationPlatform& platform)
{
    // A demonstration list, even an empty one, is returned without reading the running
    // applications.
    if (auto demo = demoApps(platform))
        return *demo;

    const QList<RunningApplication> snapshot = platform.runningApplications();

    // The key is computed once per entry rather than on every comparison in the sort.
    struct Keyed {
        QList<uint> key;
        RunningApp app;
    };
    QList<Keyed> listed;
    for (const RunningApplication& candidate : snapshot) {
        // Non-regular processes are never listed on their own, but they can still add their pids
        // to a listed application below.
        if (!candidate.regular || candidate.pid < 1)
            continue;
        // Processes whose bundle id starts with kOwnBundlePrefix are left out.
        if (candidate.bundleId && candidate.bundleId->startsWith(kOwnBundlePrefix))
            continue;
        // Entries need both a name and a bundle id, since the bundle id is both the routing key
        // and the base for gathering helpers.
        if (!candidate.name || !candidate.bundleId)
            continue;

        const QString& bundleId = *candidate.bundleId;
        RunningApp app;
        app.pid = candidate.pid;
        // The pids come in snapshot order, each added at most once; the candidate matches itself,
        // so its own pid is included.
        QSet<std::int64_t> seen;
        for (const RunningApplication& other : snapshot) {
            // A regular application nested below another's bundle id is listed on its own and also
            // adds its pids to the outer one.
            if (other.bundleId && belongsTo(*other.bundleId, bundleId) && !seen.contains(other.pid)) {
                seen.insert(other.pid);
                app.pids << other.pid;
            }
        }
        app.name = *candidate.name;
        app.bundleId = bundleId;
        app.icon = candidate.icon;
        listed << Keyed{sortKey(app.name), std::move(app)};
    }

    // The stable sort keeps snapshot order among entries whose keys are equal.
    std::stable_sort(listed.begin(), listed.end(), [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
    QList<RunningApp> result;
    result.reserve(listed.size());
    for (Keyed& k : listed)
        result << std::move(k.app);
    return result;
}

std::optional<QList<RunningApp>> RunningAppList::demoApps()
{
    return demoApps(systemApplications());
}

std::optional<QList<RunningApp>> RunningAppList::demoApps(ApplicationPlatform& platform)
{
    // Unset and empty both mean no demonstration list, so callers fall back to the running
    // applications.
    const std::optional<QString> value = platform.environmentValue(QStringLiteral("LUDWELL_DEMO_APPS"));
    if (!value || value->isEmpty())
        return std::nullopt;

    // Positions are fixed before any lookup: a piece that names nothing
    // installed still uses its number.
    const QStringList pieces = value->split(u',', Qt::SkipEmptyParts);
    QList<RunningApp> apps;
    for (qsizetype position = 0; position < pieces.size(); ++position) {
        const QString& bundleId = pieces[position];
        const auto installed = platform.installedApplication(bundleId);
        // A piece the platform cannot resolve is skipped, but its position is still consumed: with
        // "a,b" and a missing, b gets pid 1002.
        if (!installed)
            continue;
        RunningApp app;
        app.pid = kFirstDemoPid + position;
        app.pids = {app.pid};
        // Removes every ".app" in the display name, not only a trailing one.
        app.name = QString(installed->displayName).remove(QStringLiteral(".app"));
        app.bundleId = bundleId;
        app.icon = installed->icon;
        apps << std::move(app);
    }
    return apps;
}
