#include "engine/ApiClient.h"

#include "platform/HttpSession.h"

#include <QCoroTimer>
#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <typeinfo>

using namespace std::chrono_literals;

namespace {

constexpr auto readTimeout = 3s;
constexpr auto changeTimeout = 5s;
constexpr auto pollPeriod = 1000ms;
constexpr auto meterPeriod = std::chrono::nanoseconds(1'000'000'000 / 30);
constexpr auto appRoutePeriod = 100ms;

// The largest reply, "/available", takes about 115 bytes per plug-in: some
// 0.6 MB for a user with 5,000 plug-ins; this cap holds over 30,000. Anything
// beyond it is not an engine reply, and is refused before it costs the UI
// thread much time or memory.
constexpr qsizetype maxReadReplyBytes = 4 * 1024 * 1024;
// A change's reply body is never looked at. A short one is drained so the
// connection stays usable; a longer one is not received at all.
constexpr qsizetype maxChangeReplyBytes = 64 * 1024;

// A body holding a number JSON cannot carry (NaN, infinity) is not sent at
// all rather than sent with the number silently turned into null.
bool serialisable(const QJsonValue& value)
{
    if (value.isDouble())
        return std::isfinite(value.toDouble());
    if (value.isArray()) {
        for (const QJsonValue& element : value.toArray())
            if (!serialisable(element))
                return false;
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            if (!serialisable(it.value()))
                return false;
    }
    return true;
}

}  // namespace

// ---- Creation ---------------------------------------------------------------

ApiClient& ApiClient::shared()
{
    // Lives until the process ends, like the panel that uses it.
    static ApiClient* const client = new ApiClient(baseURLFromEnvironment(), Polling::Start);
    return *client;
}

ApiClient::ApiClient(const QUrl& baseURL, Polling polling, QObject* parent)
    : QObject(parent), m_baseURL(baseURL), m_session(std::make_unique<HttpSession>())
{
    if (polling == Polling::Start)
        startPolling();
}

ApiClient::~ApiClient() = default;

QUrl ApiClient::baseURLFromEnvironment()
{
    const QString value = qEnvironmentVariable("LUDWELL_API_URL");
    if (!value.isEmpty()) {
        const QUrl url(value, QUrl::StrictMode);
        // A value without scheme or host can never reach an engine.
        if (url.isValid() && !url.scheme().isEmpty() && !url.host().isEmpty())
            return url;
    }
    QUrl fallback;
    fallback.setScheme(QStringLiteral("http"));
    fallback.setHost(QStringLiteral("127.0.0.1"));
    fallback.setPort(17841);
    return fallback;
}

QUrl ApiClient::requestURL(const QUrl& base, const QString& path)
{
    // Work on the encoded path: decoding would turn an escaped slash in the
    // base ("ok%2Fsub", one segment) into a separator (two segments).
    QString basePath = base.path(QUrl::FullyEncoded);
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    QString tail = path;
    while (tail.startsWith(QLatin1Char('/')))
        tail.remove(0, 1);
    QUrl url = base;
    url.setPath(basePath + QLatin1Char('/') + tail, QUrl::TolerantMode);
    return url;
}

// ---- Transport --------------------------------------------------------------

QUrl ApiClient::readURL(const QString& path)
{
    // The same few resources are read dozens of times a second; any other
    // path a caller reads is built each time rather than kept without bound.
    constexpr qsizetype kept = 32;
    if (const auto found = m_readURLs.constFind(path); found != m_readURLs.cend())
        return *found;
    QUrl url = requestURL(m_baseURL, path);
    if (m_readURLs.size() < kept)
        m_readURLs.insert(path, url);
    return url;
}

template<typename T> QCoro::Task<std::optional<T>> ApiClient::get(QString path)
{
    HttpSession::Request request;
    request.method = "GET";
    request.url = readURL(path);
    request.timeout = readTimeout;
    request.maxReplyBytes = maxReadReplyBytes;
    // The client may be gone when this resumes: it is touched only behind the guard.
    QPointer<ApiClient> self(this);
    const HttpSession::Reply reply = co_await m_session->send(std::move(request));
    if (!reply.ok)
        co_return std::nullopt;
    if (!self)
        co_return decodeReply<T>(reply.body);
    co_return decodeOnce<T>(path, reply.body);
}

template<typename T> std::optional<T> ApiClient::decodeOnce(const QString& path, const QByteArray& body)
{
    // Keyed by path and record type, so a value is only handed back as the
    // type it was decoded as.
    const QString key = path + QLatin1Char('\x1f') + QLatin1String(typeid(T).name());
    const auto last = m_lastDecoded.constFind(key);
    if (last != m_lastDecoded.cend() && last->body == body)
        return *static_cast<const std::optional<T>*>(last->value.get());
    auto value = std::make_shared<const std::optional<T>>(decodeReply<T>(body));
    std::optional<T> result = *value;
    if (result)
        m_lastDecoded.insert(key, {body, std::move(value)});
    else
        m_lastDecoded.remove(key);
    return result;
}

template QCoro::Task<std::optional<EngineStatus>> ApiClient::get<EngineStatus>(QString);
template QCoro::Task<std::optional<MeterData>> ApiClient::get<MeterData>(QString);
template QCoro::Task<std::optional<DeviceList>> ApiClient::get<DeviceList>(QString);
template QCoro::Task<std::optional<AppRoutesResponse>> ApiClient::get<AppRoutesResponse>(QString);
template QCoro::Task<std::optional<OutputPriorityResponse>> ApiClient::get<OutputPriorityResponse>(QString);
template QCoro::Task<std::optional<PresetList>> ApiClient::get<PresetList>(QString);
template QCoro::Task<std::optional<QList<RackInfo>>> ApiClient::get<QList<RackInfo>>(QString);
template QCoro::Task<std::optional<QList<PluginInfo>>> ApiClient::get<QList<PluginInfo>>(QString);
template QCoro::Task<std::optional<QList<AvailablePlugin>>> ApiClient::get<QList<AvailablePlugin>>(QString);

QCoro::Task<bool> ApiClient::post(QString path, QJsonObject body, QString method)
{
    HttpSession::Request request;
    request.method = method.toUtf8();
    request.url = requestURL(m_baseURL, path);
    request.timeout = changeTimeout;
    request.replyBody = HttpSession::Request::Body::Discard;
    request.maxReplyBytes = maxChangeReplyBytes;
    // An engine must never apply one change twice.
    request.atMostOnce = true;
    request.headers.append("Content-Type: application/json");
    if (serialisable(QJsonValue(body)))
        request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    // The client may be gone when this resumes: touch no member below.
    const HttpSession::Reply reply = co_await m_session->send(std::move(request));
    co_return reply.ok&& reply.status == 200;
}

QCoro::Task<> ApiClient::pause(std::chrono::milliseconds duration)
{
    // A precise timer: a coarse one may end a 100 ms pause up to 5% early.
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    timer.start(duration);
    co_await timer;
}

// ---- Polling ----------------------------------------------------------------

void ApiClient::startPolling()
{
    auto restart = [this](QPointer<QTimer>& timer, std::chrono::milliseconds period, Qt::TimerType type) {
        if (timer)
            timer->stop();
        delete timer.data();
        timer = new QTimer(this);
        timer->setTimerType(type);
        timer->setInterval(period);
        return timer.data();
    };
    // Each tick starts its own task; none waits for an earlier one.
    connect(restart(m_pollTimer, pollPeriod, Qt::CoarseTimer), &QTimer::timeout, this, &ApiClient::refreshAll);
    connect(restart(m_appRouteTimer, appRoutePeriod, Qt::CoarseTimer), &QTimer::timeout, this,
            [this] { fetchAppRoutes(); });
    // 1/30 s is no whole number of milliseconds, and a coarse repeating timer
    // runs early: the meter timer is re-armed after each tick for the next
    // slot of a fixed schedule, so the ticks average 30 a second. Slots missed
    // while the thread was busy are skipped, as a repeating timer would.
    QTimer* meterTimer =
        restart(m_meterTimer, std::chrono::duration_cast<std::chrono::milliseconds>(meterPeriod), Qt::CoarseTimer);
    meterTimer->setSingleShot(true);
    const auto meterStart = std::chrono::steady_clock::now();
    connect(meterTimer, &QTimer::timeout, this, [this, meterStart] {
        const auto now = std::chrono::steady_clock::now();
        // This tick's slot is the nearest one (the timer may fire a little early).
        const auto slot = (now - meterStart + meterPeriod / 2) / meterPeriod;
        const auto next = meterStart + meterPeriod * (slot + 1);
        m_meterTimer->start(std::chrono::ceil<std::chrono::milliseconds>(next - now));
        pollMeters();
    });
    m_pollTimer->start();
    m_meterTimer->start();
    m_appRouteTimer->start();
    refreshAll();
}

void ApiClient::refreshAll()
{
    runFullRefresh();
}

QCoro::Task<> ApiClient::runFullRefresh()
{
    QPointer<ApiClient> self(this);
    co_await fetchStatus();
    if (!self)
        co_return;
    co_await readRacks();
    if (!self)
        co_return;
    co_await readPlugins();
    if (!self)
        co_return;
    const std::optional<DeviceList> devices = co_await get<DeviceList>(QStringLiteral("/devices"));
    if (!self)
        co_return;
    if (devices)
        publish(m_devices, devices, &ApiClient::devicesChanged);
    co_await fetchAppRoutes();
    if (!self)
        co_return;
    co_await fetchOutputPriority();
    if (!self)
        co_return;
    co_await fetchAvailablePlugins();
    if (!self)
        co_return;
    co_await readPresets();
}

QCoro::Task<> ApiClient::pollMeters()
{
    QPointer<ApiClient> self(this);
    const std::optional<MeterData> meters = co_await get<MeterData>(QStringLiteral("/meters"));
    if (self && meters)
        publish(m_meters, meters, &ApiClient::metersChanged);
}

QCoro::Task<> ApiClient::fetchStatus()
{
    co_await readStatus();
}

QCoro::Task<std::optional<EngineStatus>> ApiClient::readStatus()
{
    QPointer<ApiClient> self(this);
    const std::optional<EngineStatus> status = co_await get<EngineStatus>(QStringLiteral("/status"));
    if (!self)
        co_return std::nullopt;
    publish(m_status, status, &ApiClient::statusChanged);
    publish(m_isConnected, status.has_value(), &ApiClient::isConnectedChanged);
    co_return status;
}

QCoro::Task<> ApiClient::fetchAppRoutes()
{
    QPointer<ApiClient> self(this);
    const std::optional<AppRoutesResponse> reply = co_await get<AppRoutesResponse>(QStringLiteral("/app-routes"));
    if (!self || !reply)
        co_return;
    publish(m_appRoutes, reply->routes, &ApiClient::appRoutesChanged);
    publish(m_allAppRoutesMuted, reply->allMuted, &ApiClient::allAppRoutesMutedChanged);
}

// The resource re-reads shared by the full refresh and the change operations.

QCoro::Task<> ApiClient::readRacks()
{
    QPointer<ApiClient> self(this);
    const auto racks = co_await get<QList<RackInfo>>(QStringLiteral("/racks"));
    if (self && racks)
        publish(m_racks, *racks, &ApiClient::racksChanged);
}

QCoro::Task<> ApiClient::readPlugins()
{
    QPointer<ApiClient> self(this);
    const auto plugins = co_await get<QList<PluginInfo>>(QStringLiteral("/plugins"));
    if (self && plugins)
        publish(m_plugins, *plugins, &ApiClient::pluginsChanged);
}

QCoro::Task<> ApiClient::readPresets()
{
    QPointer<ApiClient> self(this);
    const auto presets = co_await get<PresetList>(QStringLiteral("/presets"));
    if (self && presets)
        publish(m_presets, presets->presets, &ApiClient::presetsChanged);
}
