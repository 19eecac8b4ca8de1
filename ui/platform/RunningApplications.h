// What the panel needs to know about applications: a snapshot of the running
// ones and a lookup of installed ones by bundle id. The running-application
// list is written against this interface only; the Linux answer is
// LinuxApplications. Main thread only.
#pragma once

#include <QIcon>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

// One running process that belongs to an application.
struct RunningApplication {
    std::int64_t pid = 0;
    // The application's own (main) process; its helper processes are not regular.
    bool regular = false;
    std::optional<QString> bundleId;
    std::optional<QString> name;
    QIcon icon;  // null when there is none
};

// An installed application, found by its bundle id.
struct InstalledApplication {
    QString location;  // where it is installed (for us: its desktop entry file)
    QString displayName;  // the name it shows under
    QIcon icon;  // null when its icon cannot be found
};

class ApplicationPlatform {
public:
    virtual ~ApplicationPlatform() = default;

    // Every running application process, in the platform's order.
    virtual QList<RunningApplication> runningApplications() = 0;
    // The installed application with this bundle id, if any.
    virtual std::optional<InstalledApplication> installedApplication(const QString& bundleId) = 0;
    // A process environment variable; nothing when it is not set.
    virtual std::optional<QString> environmentValue(const QString& name) = 0;
};

// The platform of the process we run in.
ApplicationPlatform& systemApplications();
