// Every change the panel asks of the engine, and the two reads views start
// themselves. Each change sends one request, then re-reads what it affected
// (whatever the outcome, unless noted) so the published copies show the
// engine's own state rather than a local guess.
//
// The client may be destroyed while a request is in flight (tests do that);
// each step checks it is still there before touching it.
#include "ApiClient.h"

#include <QJsonArray>

namespace {

QJsonArray integers(const QList<std::int64_t>& values)
{
    QJsonArray array;
    for (const std::int64_t v : values)
        array.append(qint64(v));
    return array;
}

QJsonArray strings(const QList<QString>& values)
{
    QJsonArray array;
    for (const QString& v : values)
        array.append(v);
    return array;
}

}  // namespace

// ---- Racks and their plug-in chains -----------------------------------------

QCoro::Task<> ApiClient::setGain(QString rack, QString stage, double db)
{
    QPointer<ApiClient> self(this);
    QJsonObject body;
    body.insert(QStringLiteral("rack"), rack);
    body.insert(QStringLiteral("stage"), stage);
    body.insert(QStringLiteral("db"), db);
    co_await post(QStringLiteral("/gain"), body);
    if (!self)
        co_return;
    co_await readRacks();
}

QCoro::Task<> ApiClient::bypassPlugin(QString rack, std::int64_t index, bool bypassed)
{
    QPointer<ApiClient> self(this);
    QJsonObject body;
    body.insert(QStringLiteral("rack"), rack);
    body.insert(QStringLiteral("index"), qint64(index));
    body.insert(QStringLiteral("bypassed"), bypassed);
    co_await post(QStringLiteral("/bypass"), body);
    if (!self)
        co_return;
    co_await readPlugins();
}

QCoro::Task<> ApiClient::bypassRack(QString rack, bool bypassed)
{
    QPointer<ApiClient> self(this);
    QJsonObject body;
    body.insert(QStringLiteral("rack"), rack);
    body.insert(QStringLiteral("bypassed"), bypassed);
    co_await post(QStringLiteral("/rack-bypass"), body);
    if (!self)
        co_return;
    co_await readRacks();
}

QCoro::Task<> ApiClient::removePlugin(QString rack, std::int64_t index)
{
    QPointer<ApiClient> self(this);
    QJsonObject body;
    body.insert(QStringLiteral("rack"), rack);
    body.insert(QStringLiteral("index"), qint64(index));
    co_await post(QStringLiteral("/plugins"), body, QStringLiteral("DELETE"));
    if (!self)
        co_return;
    co_await readPlugins();
    if (!self)
        co_return;
    co_await readRacks();
}

QCoro::Task<> ApiClient::addPlugin(QString rack, QString name, std::optional<QString> format)
{
    QPointer<ApiClient> self(this);
    QJsonObject body;
    body.insert(QStringLiteral("rack"), rack);
    body.insert(QStringLiteral("name"), name);
    if (format)
        body.insert(QStringLiteral("format"), *format);
    co_await post(QStringLiteral("/plugins"), body);
    if (!self)
        co_return;
    co_await readPlugins();
    if (!self)
        co_return;
    co_await readRacks();
}

QCoro::Task<> ApiClient::movePlugin(QString rack, std::int64_t from, std::int64_t to)
{
    QPointer<ApiClient> self(this);
    QJsonObject body;
    body.insert(QStringLiteral("rack"), rack);
    body.insert(QStringLiteral("from"), qint64(from));
    body.insert(QStringLiteral("to"), qint64(to));
    co_await post(QStringLiteral("/plugins/move"), body);
    if (!self)
        co_return;
    co_await readPlugins();
}

QCoro::Task<> ApiClient::openPluginEditor(QString rack, std::int64_t index)
{
    QJsonObject body;
    body.insert(QStringLiteral("rack"), rack);
    body.insert(QStringLiteral("index"), qint64(index));
    co_await post(QStringLiteral("/plugins/edit"), body);
}

QCoro::Task<> ApiClient::clearMissingPlugins(QString rack)
{
    QPointer<ApiClient> self(this);
    QJsonObject body;
    body.insert(QStringLiteral("rack"), rack);
    co_await post(QStringLiteral("/racks/clear-missing"), body);
    if (!self)
        co_return;
    co_await readRacks();
}

// ---- Devices, sources, monitoring, recording and engine settings ------------

QCoro::Task<> ApiClient::setOutputDevice(QString uid)
{
    QPointer<ApiClient> self(this);
    QJsonObject body;
    body.insert(QStringLiteral("uid"), uid);
    co_await post(QStringLiteral("/devices/output"), body);
    if (!self)
        co_return;
    co_await fetchStatus();
}

QCoro::Task<> ApiClient::setTappedPIDs(QList<std::int64_t> pids)
{
    QPointer<ApiClient> self(this);
    QJsonObject body;
    body.insert(QStringLiteral("pids"), integers(pids));
    co_await post(QStringLiteral("/tapped-pids"), body);
    if (!self)
        co_return;
    co_await fetchStatus();
}

QCoro::Task<> ApiClient::setOutputPriority(QList<QString> uids)
{
    QPointer<ApiClient> self(this);
    QJsonObject body;
    body.insert(QStringLiteral("uids"), strings(uids));
    co_await post(QStringLiteral("/output-priority"), body);
    if (!self)
        co_return;
    co_await fetchOutputPriority();
}

QCoro::Task<> ApiClient::fetchOutputPriority()
{
    QPointer<ApiClient> self(this);
    const auto priority = co_await get<OutputPriorityResponse>(QStringLiteral("/output-priority"));
    if (self && priority)
        setOutputPriorityList(priority->uids);
}

QCoro::Task<> ApiClient::setMonitor(bool on)
{
    QPointer<ApiClient> self(this);
    QJsonObject body;
    body.insert(QStringLiteral("on"), on);
    co_await post(QStringLiteral("/monitor"), body);
    if (!self)
        co_return;
    co_await fetchStatus();
}

QCoro::Task<> ApiClient::setMonitorGain(double db)
{
    QPointer<ApiClient> self(this);
    QJsonObject body;
    body.insert(QStringLiteral("db"), db);
    co_await post(QStringLiteral("/monitor/gain"), body);
    if (!self)
        co_return;
    co_await fetchStatus();
}

QCoro::Task<> ApiClient::startRecording()
{
    QPointer<ApiClient> self(this);
    co_await post(QStringLiteral("/record/start"), QJsonObject());
    if (!self)
        co_return;
    co_await fetchStatus();
}

QCoro::Task<> ApiClient::stopRecording()
{
    QPointer<ApiClient> self(this);
    co_await post(QStringLiteral("/record/stop"), QJsonObject());
    if (!self)
        co_return;
    co_await fetchStatus();
}

QCoro::Task<> ApiClient::dumpRetrospective()
{
    co_await post(QStringLiteral("/retrospective/dump"), QJsonObject());
}

QCoro::Task<> ApiClient::setHostTempo(double bpm)
{
    QPointer<ApiClient> self(this);
    QJsonObject body;
    body.insert(QStringLiteral("bpm"), bpm);
    co_await post(QStringLiteral("/tempo"), body);
    if (!self)
        co_return;
    co_await fetchStatus();
}

QCoro::Task<> ApiClient::installVirtualMic()
{
    QPointer<ApiClient> self(this);
    co_await post(QStringLiteral("/virtual-mic/install"), QJsonObject());
    if (!self)
        co_return;
    co_await fetchStatus();
}

QCoro::Task<> ApiClient::openPermissions()
{
    co_await post(QStringLiteral("/open-permissions"), QJsonObject());
}

// ---- Per-application routes -------------------------------------------------

QCoro::Task<> ApiClient::setAppRoute(RunningApp app, QString outputUID, double volume, bool muted)
{
    QPointer<ApiClient> self(this);
    QJsonObject body;
    body.insert(QStringLiteral("bundle_id"), app.bundleId);
    body.insert(QStringLiteral("name"), app.name);
    body.insert(QStringLiteral("pid"), qint64(app.pid));
    body.insert(QStringLiteral("pids"), integers(app.pids));
    body.insert(QStringLiteral("output_uid"), outputUID);
    body.insert(QStringLiteral("volume"), volume);
    body.insert(QStringLiteral("muted"), muted);
    const bool ok = co_await post(QStringLiteral("/app-routes/set"), body);
    // A refused route changes nothing worth re-reading; the route poll runs anyway.
    if (!self || !ok)
        co_return;
    co_await fetchAppRoutes();
}

QCoro::Task<> ApiClient::removeAppRoute(QString bundleId)
{
    QPointer<ApiClient> self(this);
    QJsonObject body;
    body.insert(QStringLiteral("bundle_id"), bundleId);
    co_await post(QStringLiteral("/app-routes/remove"), body);
    if (!self)
        co_return;
    co_await fetchAppRoutes();
}

QCoro::Task<> ApiClient::addAppRoutePlugin(QString bundleId, QString name, std::optional<QString> format)
{
    QPointer<ApiClient> self(this);
    QJsonObject body;
    body.insert(QStringLiteral("bundle_id"), bundleId);
    body.insert(QStringLiteral("name"), name);
    if (format)
        body.insert(QStringLiteral("format"), *format);
    co_await post(QStringLiteral("/app-routes/plugin/add"), body);
    if (!self)
        co_return;
    co_await fetchAppRoutes();
}

QCoro::Task<> ApiClient::removeAppRoutePlugin(QString bundleId, std::int64_t index)
{
    QPointer<ApiClient> self(this);
    QJsonObject body;
    body.insert(QStringLiteral("bundle_id"), bundleId);
    body.insert(QStringLiteral("index"), qint64(index));
    co_await post(QStringLiteral("/app-routes/plugin/remove"), body);
    if (!self)
        co_return;
    co_await fetchAppRoutes();
}

QCoro::Task<> ApiClient::setAllAppRoutesMuted(bool muted)
{
    QPointer<ApiClient> self(this);
    QJsonObject body;
    body.insert(QStringLiteral("muted"), muted);
    co_await post(QStringLiteral("/app-routes/mute-all"), body);
    if (!self)
        co_return;
    co_await fetchAppRoutes();
}

// ---- Presets and the available plug-ins -------------------------------------

QCoro::Task<bool> ApiClient::savePreset(QString name)
{
    QPointer<ApiClient> self(this);
    QJsonObject body;
    body.insert(QStringLiteral("name"), name);
    const bool ok = co_await post(QStringLiteral("/presets/save"), body);
    if (!self)
        co_return ok;
    co_await readPresets();
    co_return ok;
}

QCoro::Task<> ApiClient::loadPreset(QString name)
{
    QPointer<ApiClient> self(this);
    QJsonObject body;
    body.insert(QStringLiteral("name"), name);
    co_await post(QStringLiteral("/presets/load"), body);
    if (!self)
        co_return;
    co_await readPlugins();
    if (!self)
        co_return;
    co_await readRacks();
    if (!self)
        co_return;
    co_await fetchStatus();
}

QCoro::Task<> ApiClient::fetchAvailablePlugins()
{
    QPointer<ApiClient> self(this);
    const auto available = co_await get<QList<AvailablePlugin>>(QStringLiteral("/available"));
    if (self && available)
        setAvailablePlugins(*available);
}
