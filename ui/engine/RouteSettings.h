// What an application's route is set to, as the views and the add-effect
// handler send it: the route's own output, volume and mute, or, with no route,
// the defaults (the output priority, full volume, unmuted). Any thread.
#pragma once

#include "engine/EngineRecords.h"

struct RouteSettings {
    QString outputUID;
    double volume = 1.0;
    bool muted = false;
};

inline RouteSettings routeSettingsOf(const AppRouteInfo* route)
{
    return route ? RouteSettings{route->outputUID, route->volume, route->muted} : RouteSettings{};
}

// The settings of the first route for `bundleId`, in the engine's order,
// attached to a process or not.
inline RouteSettings routeSettingsFor(const QList<AppRouteInfo>& routes, const QString& bundleId)
{
    for (const AppRouteInfo& route : routes)
        if (route.bundleId == bundleId)
            return routeSettingsOf(&route);
    return {};
}
