#include "engine/ApiClient.h"

#include <QCoroTimer>

using namespace std::chrono_literals;

namespace {

constexpr auto pollPeriod = 1000ms;
constexpr auto meterPeriod = std::chrono::nanoseconds(1'000'000'000 / 30);
constexpr auto appRoutePeriod = 100ms;

}  // namespace

// ---- Creation ---------------------------------------------------------------

ApiClient& ApiClient::shared()
{
    // Lives until the process ends, like the panel that uses it.
    static ApiClient* const client = new ApiClient(baseURLFromEnvironment(), Polling::Start, Pauses{});
    return *client;
}

ApiClient::ApiClient(const QUrl& baseURL, Polling polling, Pauses pauses, QObject* parent)
    : QObject(parent), m_baseURL(baseURL), m_pauses(pauses), m_transport(std::make_unique<EngineTransport>(baseURL))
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
    restart(m_appRouteTimer, appRoutePeriod, Qt::CoarseTimer);
    // 1/30 s is no whole number of milliseconds, and a coarse repeating timer
    // runs early: the meter timer is re-armed after each tick for the next
    // slot of a fixed schedule, so the ticks average 30 a second. Slots missed
    // while the thread was busy are skipped, as a repeating timer would.
    QTimer* meterTimer =
        restart(m_meterTimer, std::chrono::duration_cast<std::chrono::milliseconds>(meterPeriod), Qt::CoarseTimer);
    meterTimer->setSingleShot(true);
    const auto meterStart = std::chrono::steady_clock::now();
    auto meterTick = [this, meterStart] {
        const auto now = std::chrono::steady_clock::now();
        // This tick's slot is the nearest one (the timer may fire a little early).
        const auto slot = (now - meterStart + meterPeriod / 2) / meterPeriod;
        const auto next = meterStart + meterPeriod * (slot + 1);
        m_meterTimer->start(std::chrono::ceil<std::chrono::milliseconds>(next - now));
        pollMeters();
    };
    // Every third meter slot is also a route tick's moment. Whichever of the
    // two timers fires first takes the other along when that one is due
    // within a few milliseconds: one wake-up of the thread instead of two,
    // ten times a second. The route timer, restarted at a meter slot, falls
    // due at a meter slot again, so both keep their rates.
    constexpr auto together = 8ms;
    auto dueWithin = [](const QTimer* timer, std::chrono::milliseconds span) {
        return timer && timer->isActive() && timer->remainingTimeAsDuration() <= span;
    };
    connect(meterTimer, &QTimer::timeout, this, [this, meterTick, dueWithin] {
        meterTick();
        if (dueWithin(m_appRouteTimer, together)) {
            m_appRouteTimer->start();
            fetchAppRoutes();
        }
    });
    connect(m_appRouteTimer, &QTimer::timeout, this, [this, meterTick, dueWithin] {
        if (dueWithin(m_meterTimer, together))
            meterTick();
        fetchAppRoutes();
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
    // One after the other, in this order.
    for (const auto read : {&ApiClient::fetchStatus, &ApiClient::readRacks, &ApiClient::readPlugins,
                            &ApiClient::readDevices, &ApiClient::fetchAppRoutes, &ApiClient::fetchOutputPriority,
                            &ApiClient::fetchAvailablePlugins, &ApiClient::readPresets})
        co_await guard(this)((this->*read)());
}

QCoro::Task<> ApiClient::pollMeters()
{
    return readAndPublish<MeterData>(QStringLiteral("/meters"), m_meters, &ApiClient::metersChanged);
}

QCoro::Task<> ApiClient::fetchStatus()
{
    std::optional<EngineStatus> status = co_await guard(this)(get<EngineStatus>(QStringLiteral("/status")));
    const bool connected = status.has_value();
    publish(m_status, std::move(status), &ApiClient::statusChanged);
    publish(m_isConnected, connected, &ApiClient::isConnectedChanged);
}

QCoro::Task<> ApiClient::fetchAppRoutes()
{
    const std::optional<AppRoutesResponse> reply =
        co_await guard(this)(get<AppRoutesResponse>(QStringLiteral("/app-routes")));
    if (!reply)
        co_return;
    publish(m_appRoutes, reply->routes, &ApiClient::appRoutesChanged);
    publish(m_allAppRoutesMuted, reply->allMuted, &ApiClient::allAppRoutesMutedChanged);
}

// The resource re-reads shared by the full refresh and the change operations.

QCoro::Task<> ApiClient::readRacks()
{
    return readAndPublish<QList<RackInfo>>(QStringLiteral("/racks"), m_racks, &ApiClient::racksChanged);
}

QCoro::Task<> ApiClient::readPlugins()
{
    return readAndPublish<QList<PluginInfo>>(QStringLiteral("/plugins"), m_plugins, &ApiClient::pluginsChanged);
}

QCoro::Task<> ApiClient::readDevices()
{
    return readAndPublish<DeviceList>(QStringLiteral("/devices"), m_devices, &ApiClient::devicesChanged);
}

QCoro::Task<> ApiClient::readPresets()
{
    return readAndPublish<PresetList>(QStringLiteral("/presets"), m_presets, &ApiClient::presetsChanged,
                                      [](const PresetList& list) { return list.presets; });
}
