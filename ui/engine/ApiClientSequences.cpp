// The two operations that wait for the engine to catch up: putting an effect
// on one application's route (creating the route first when needed) and a
// plug-in rescan followed through the status record. Every wait is bounded by
// a fixed number of passes, so an engine that answers garbage, or nothing,
// ends each sequence after a known time.
#include "engine/ApiClient.h"

namespace {

constexpr int kRoutePasses = 30;
constexpr int kPluginPasses = 40;
constexpr int kScanStatusReads = 180;

}  // namespace

QCoro::Task<> ApiClient::routePass()
{
    co_await guard(this)(pause(m_pauses.routePass));
    co_await guard(this)(fetchAppRoutes());
}

QCoro::Task<std::optional<QString>> ApiClient::addAppEffect(RunningApp app, AvailablePlugin plugin, QString outputUID,
                                                            double volume, bool muted)
{
    const QString notPlayed =
        app.name + QStringLiteral(" has not played any audio yet. Play something in it, then add the effect.");
    const QString notLoaded = plugin.name + QStringLiteral(" could not be loaded.");

    // The application's route as currently listed, when it is attached to a
    // running process; a saved route (pid 0) cannot take the effect yet.
    auto routed = [this, &app]() -> std::optional<AppRouteInfo> {
        for (const AppRouteInfo& route : std::as_const(m_appRoutes)) {
            if (route.bundleId == app.bundleId && route.pid > 0)
                return route;
        }
        return std::nullopt;
    };

    co_await guard(this)(fetchAppRoutes());

    if (!routed()) {
        co_await guard(this)(setAppRoute(app, outputUID, volume, muted));
        // The engine attaches the route once the application plays; the
        // 0.1 s route poll may also bring it in between these passes.
        for (int pass = 0; pass < kRoutePasses; ++pass) {
            if (routed())
                continue;
            co_await guard(this)(routePass());
        }
    }

    const std::optional<AppRouteInfo> route = routed();
    if (!route)
        co_return notPlayed;
    const qsizetype pluginsBefore = route->plugins.size();

    co_await guard(this)(addAppRoutePlugin(app.bundleId, plugin.name, plugin.format));

    for (int pass = 0; pass < kPluginPasses; ++pass) {
        const std::optional<AppRouteInfo> now = routed();
        if (now && now->plugins.size() > pluginsBefore)
            co_return std::nullopt;
        co_await guard(this)(routePass());
    }
    co_return notLoaded;
}

void ApiClient::scanPlugins()
{
    // Test and mark in one step on the main thread: one client never runs two scans.
    if (m_isScanning)
        return;
    publish(m_isScanning, true, &ApiClient::isScanningChanged);
    // Neither task waits for the other: the poll's first read comes after its
    // own pause whatever has become of the request.
    post(QStringLiteral("/scan"), QJsonObject());
    runScanPoll();
}

QCoro::Task<> ApiClient::runScanPoll()
{
    co_await guard(this)(pause(m_pauses.scanFirstRead));

    for (int read = 0; read < kScanStatusReads; ++read) {
        co_await guard(this)(fetchStatus());
        // What that read published, read by nothing else in between. A status
        // without a scan part says nothing about the scan: keep the last one.
        const std::optional<ScanStatus> scan = m_status ? m_status->scan : std::nullopt;
        if (scan) {
            publish(m_scanStatus, scan, &ApiClient::scanStatusChanged);
            if (!scan->active)
                break;
        }
        co_await guard(this)(pause(m_pauses.scanBetweenReads));
    }

    co_await guard(this)(fetchAvailablePlugins());
    publish(m_scanStatus, std::nullopt, &ApiClient::scanStatusChanged);
    publish(m_isScanning, false, &ApiClient::isScanningChanged);
}
