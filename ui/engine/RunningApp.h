// A running application as the panel lists it (built by the running-application
// list, taken by the add-effect sequence and the views). Plain value; identity pid.
// Threading: plain data.
#pragma once

#include <QIcon>
#include <QList>
#include <QString>

#include <cstdint>

struct RunningApp {
    std::int64_t pid = 0;
    QList<std::int64_t> pids;  // the app's and its companions', each once, pid included
    QString name;
    QString bundleId;
    QIcon icon;  // null when the platform gave none
};
