// The applications the user can route: the running regular applications with
// the process ids of their helpers, sorted by name; or, when LUDWELL_DEMO_APPS
// is set, a fixed list of installed applications for demonstrations.
// Main thread only; every call reads the platform afresh.
#pragma once

#include "engine/RunningApp.h"

#include <QList>

#include <optional>

class ApplicationPlatform;

class RunningAppList {
public:
    // The list every view uses (the demonstration list when one is set).
    static QList<RunningApp> runningApps();
    static QList<RunningApp> runningApps(ApplicationPlatform& platform);

    // The demonstration list: nothing when LUDWELL_DEMO_APPS is unset or empty.
    static std::optional<QList<RunningApp>> demoApps();
    static std::optional<QList<RunningApp>> demoApps(ApplicationPlatform& platform);
};
