// The running application the client's tests put routes and effects on: one
// player with two processes, known to the fake engine by its bundle id.
#pragma once

#include "engine/RunningApp.h"

#include <QString>

inline RunningApp player()
{
    RunningApp app;
    app.pid = 4242;
    app.pids = {4242, 4243};
    app.name = QStringLiteral("Player");
    app.bundleId = QStringLiteral("org.example.Player");
    return app;
}
