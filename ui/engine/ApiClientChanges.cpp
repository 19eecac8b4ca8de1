// Every change the panel asks of the engine, and the two reads views start
// themselves. Each change sends one request, then re-reads what it affected
// (whatever the outcome, unless noted) so the published copies show the
// engine's own state rather than a local guess.
//
// The client may be destroyed while a request is in flight (tests do that):
// every step after a request is guarded by the client's life.
#include "engine/ApiClient.h"

#include <QJsonArray>

#include <utility>

namespace {

// Each value goes in as a qint64, in the list's order. An empty list gives an empty array, and the
// array is still sent under its key.
QJsonArray integers(const QList<std::int64_t>& values)
{
    QJsonArray array;
    for (const std::int64_t v : values)
        array.append(qint64(v));
    return array;
}

// Copies the strings in order into a JSON array. An empty list becomes [] rather than being left
// out of the body.
QJsonArray strings(const QList<QString>& values)
{
    QJsonArray array;
    for (const QString& v : values)
        array.append(v);
    return array;
}

// "format" is left out, not sent as null, when the caller has none.
void insertFormat(QJsonObject& body, const std::optional<QString>& format)
{
    if (format)
        body.insert(QStringLiteral("format"), *format);
}

}  // namespace

// Every change below is built on this. The request is awaited under the client's guard, so nothing
// after it runs once the client is gone. Then each set bit of `then` starts one re-read, walked in
// the table's order rather than the caller's. Bits outside the table are ignored.
QCoro::Task<bool> ApiClient::change(QString path, QJsonObject body, unsigned then, QString method)
{
    // The outcome is taken before any re-read, so a failed re-read never changes what the caller
    // is told.
    const bool ok = co_await guard(this)(post(path, body, method));
    // Fixed order: a plug-in list before the racks that count it, then the status.
    static const std::pair<Reread, QCoro::Task<> (ApiClient::*)()> rereads[] = {
        {RereadPlugins, &ApiClient::readPlugins}, {RereadRacks, &ApiClient::readRacks},
        {RereadStatus, &ApiClient::fetchStatus},  {RereadRoutes, &ApiClient::fetchAppRoutes},
        {RereadPresets, &ApiClient::readPresets}, {RereadOutputPriority, &ApiClient::fetchOutputPriority},
    };
    // Example: then = RereadPlugins | RereadRacks | RereadStatus (7) runs readPlugins, readRacks
    // and fetchStatus one after another, each awaited in full before the next starts.
    for (const auto& [bit, reread] : rereads)
        if (then & bit)
            co_await guard(this)((this->*reread)());
    co_return ok;
}

// ---- Racks and their plug-in chains -----------------------------------------

QCoro::Task<> ApiClient::setGain(QString rack, QString stage, double db)
{
    // A gain change re-reads only the rack list, not the plug-ins or the status.
    const QJsonObject body{
        {QStringLiteral("rack"), rack}, {QStringLiteral("stage"), stage}, {QStringLiteral("db"), db}};
    co_await change(QStringLiteral("/gain"), body, RereadRacks);
}

QCoro::Task<> ApiClient::bypassPlugin(QString rack, std::int64_t index, bool bypassed)
{
    const QJsonObject body{{QStringLiteral("rack"), rack},
                           {QStringLiteral("index"), qint64(index)},
                           {QStringLiteral("bypassed"), bypassed}};
    // Bypassing one plug-in re-reads only the plug-in list.
    co_await change(QStringLiteral("/bypass"), body, RereadPlugins);
}

QCoro::Task<> ApiClient::bypassRack(QString rack, bool bypassed)
{
    const QJsonObject body{{QStringLiteral("rack"), rack}, {QStringLiteral("bypassed"), bypassed}};
    co_await change(QStringLiteral("/rack-bypass"), body, RereadRacks);
}

QCoro::Task<> ApiClient::removePlugin(QString rack, std::int64_t index)
{
    // Removal uses the same path that addPlugin posts to, told apart by the DELETE method; the
    // index names the slot.
    const QJsonObject body{{QStringLiteral("rack"), rack}, {QStringLiteral("index"), qint64(index)}};
    co_await change(QStringLiteral("/plugins"), body, RereadPlugins | RereadRacks, QStringLiteral("DELETE"));
}

QCoro::Task<> ApiClient::addPlugin(QString rack, QString name, std::optional<QString> format)
{
    // The format key is added only when the caller gives one, so this body has two or three keys.
    QJsonObject body{{QStringLiteral("rack"), rack}, {QStringLiteral("name"), name}};
    insertFormat(body, format);
    co_await change(QStringLiteral("/plugins"), body, RereadPlugins | RereadRacks);
}

QCoro::Task<> ApiClient::movePlugin(QString rack, std::int64_t from, std::int64_t to)
{
    const QJsonObject body{
        {QStringLiteral("rack"), rack}, {QStringLiteral("from"), qint64(from)}, {QStringLiteral("to"), qint64(to)}};
    // The from and to positions are sent as given, without a range check here; only the plug-in
    // list is re-read afterwards.
    co_await change(QStringLiteral("/plugins/move"), body, RereadPlugins);
}

QCoro::Task<> ApiClient::openPluginEditor(QString rack, std::int64_t index)
{
    const QJsonObject body{{QStringLiteral("rack"), rack}, {QStringLiteral("index"), qint64(index)}};
    // The outcome of opening an editor is dropped, and nothing is re-read.
    co_await change(QStringLiteral("/plugins/edit"), body, RereadNothing);
}

QCoro::Task<> ApiClient::clearMissingPlugins(QString rack)
{
    const QJsonObject body{{QStringLiteral("rack"), rack}};
    co_await change(QStringLiteral("/racks/clear-missing"), body, RereadRacks);
}

// ---- Devices, sources, monitoring, recording and engine settings ------------

QCoro::Task<> ApiClient::setOutputDevice(QString uid)
{
    const QJsonObject body{{QStringLiteral("uid"), uid}};
    co_await change(QStringLiteral("/devices/output"), body, RereadStatus);
}

QCoro::Task<> ApiClient::setTappedPIDs(QList<std::int64_t> pids)
{
    // The whole list is sent in one request; an empty list is sent as "pids": [].
    const QJsonObject body{{QStringLiteral("pids"), integers(pids)}};
    co_await change(QStringLiteral("/tapped-pids"), body, RereadStatus);
}

QCoro::Task<> ApiClient::setOutputPriority(QList<QString> uids)
{
    const QJsonObject body{{QStringLiteral("uids"), strings(uids)}};
    // Only the priority is re-read, through fetchOutputPriority below.
    co_await change(QStringLiteral("/output-priority"), body, RereadOutputPriority);
}

QCoro::Task<> ApiClient::fetchOutputPriority()
{
    // Of the reply, only its uids list is published. A failed read publishes nothing, so the
    // previous list and its signal stay as they were.
    return readAndPublish<OutputPriorityResponse>(QStringLiteral("/output-priority"), m_outputPriority,
                                                  &ApiClient::outputPriorityChanged,
                                                  [](const OutputPriorityResponse& reply) { return reply.uids; });
}

QCoro::Task<> ApiClient::setMonitor(bool on)
{
    const QJsonObject body{{QStringLiteral("on"), on}};
    co_await change(QStringLiteral("/monitor"), body, RereadStatus);
}

QCoro::Task<> ApiClient::setMonitorGain(double db)
{
    const QJsonObject body{{QStringLiteral("db"), db}};
    co_await change(QStringLiteral("/monitor/gain"), body, RereadStatus);
}

QCoro::Task<> ApiClient::startRecording()
{
    // Start and stop send an empty object as the body and re-read the status.
    co_await change(QStringLiteral("/record/start"), QJsonObject(), RereadStatus);
}

QCoro::Task<> ApiClient::stopRecording()
{
    co_await change(QStringLiteral("/record/stop"), QJsonObject(), RereadStatus);
}

QCoro::Task<> ApiClient::dumpRetrospective()
{
    // No re-read, and the outcome is dropped.
    co_await change(QStringLiteral("/retrospective/dump"), QJsonObject(), RereadNothing);
}

QCoro::Task<> ApiClient::setHostTempo(double bpm)
{
    const QJsonObject body{{QStringLiteral("bpm"), bpm}};
    co_await change(QStringLiteral("/tempo"), body, RereadStatus);
}

QCoro::Task<> ApiClient::installVirtualMic()
{
    co_await change(QStringLiteral("/virtual-mic/install"), QJsonObject(), RereadStatus);
}

QCoro::Task<> ApiClient::openPermissions()
{
    co_await change(QStringLiteral("/open-permissions"), QJsonObject(), RereadNothing);
}

// ---- Per-application routes -------------------------------------------------

QCoro::Task<> ApiClient::setAppRoute(RunningApp app, QString outputUID, double volume, bool muted)
{
    // The body carries both the single pid and the pids list, as the RunningApp holds them.
    const QJsonObject body{{QStringLiteral("bundle_id"), app.bundleId},
                           {QStringLiteral("name"), app.name},
                           {QStringLiteral("pid"), qint64(app.pid)},
                           {QStringLiteral("pids"), integers(app.pids)},
                           {QStringLiteral("output_uid"), outputUID},
                           {QStringLiteral("volume"), volume},
                           {QStringLiteral("muted"), muted}};
    // This is passed RereadNothing so that the route read can depend on the outcome, which
    // change's fixed mask cannot express.
    const bool ok = co_await guard(this)(change(QStringLiteral("/app-routes/set"), body, RereadNothing));
    // A refused route changes nothing worth re-reading; the route poll runs anyway.
    if (ok)
        co_await guard(this)(fetchAppRoutes());
}

QCoro::Task<> ApiClient::removeAppRoute(QString bundleId)
{
    const QJsonObject body{{QStringLiteral("bundle_id"), bundleId}};
    // The route re-read, through fetchAppRoutes, publishes both the route list and the all-muted
    // flag.
    co_await change(QStringLiteral("/app-routes/remove"), body, RereadRoutes);
}

QCoro::Task<> ApiClient::addAppRoutePlugin(QString bundleId, QString name, std::optional<QString> format)
{
    QJsonObject body{{QStringLiteral("bundle_id"), bundleId}, {QStringLiteral("name"), name}};
    insertFormat(body, format);
    co_await change(QStringLiteral("/app-routes/plugin/add"), body, RereadRoutes);
}

QCoro::Task<> ApiClient::removeAppRoutePlugin(QString bundleId, std::int64_t index)
{
    const QJsonObject body{{QStringLiteral("bundle_id"), bundleId}, {QStringLiteral("index"), qint64(index)}};
    co_await change(QStringLiteral("/app-routes/plugin/remove"), body, RereadRoutes);
}

QCoro::Task<> ApiClient::setAllAppRoutesMuted(bool muted)
{
    const QJsonObject body{{QStringLiteral("muted"), muted}};
    // As with every route re-read, the published allAppRoutesMuted flag comes back from the
    // engine's reply, not from the value sent.
    co_await change(QStringLiteral("/app-routes/mute-all"), body, RereadRoutes);
}

// ---- Presets and the available plug-ins -------------------------------------

QCoro::Task<bool> ApiClient::savePreset(QString name)
{
    const QJsonObject body{{QStringLiteral("name"), name}};
    // Of the changes here, only this one hands the request's outcome back to its caller. The
    // presets are re-read whether or not the save succeeded.
    co_return co_await change(QStringLiteral("/presets/save"), body, RereadPresets);
}

QCoro::Task<> ApiClient::loadPreset(QString name)
{
    const QJsonObject body{{QStringLiteral("name"), name}};
    // Loading re-reads the plug-ins, then the racks, then the status. Neither the preset list nor
    // the routes are re-read.
    co_await change(QStringLiteral("/presets/load"), body, RereadPlugins | RereadRacks | RereadStatus);
}

QCoro::Task<> ApiClient::fetchAvailablePlugins()
{
    // The reply is published whole, with no pick; a failed read keeps the previous list.
    return readAndPublish<QList<AvailablePlugin>>(QStringLiteral("/available"), m_availablePlugins,
                                                  &ApiClient::availablePluginsChanged);
}
