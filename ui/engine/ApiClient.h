// The panel's one client of the audio engine: the last known engine state as
// observable properties, the three polling timers, and every request the panel
// sends. Main thread only: every operation runs its steps on the Qt event loop
// and gives the thread up only while it awaits a reply or a pause.
//
// Observation: each assignment to a published property stores the value and
// then emits its change signal, whether or not the value changed.
#pragma once

#include "engine/CoroutineGuard.h"
#include "engine/EngineRecords.h"
#include "engine/EngineTransport.h"
#include "engine/RunningApp.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

// The add-effect and scan sequences' pauses; the program's client uses these values.
struct ApiClientPauses {
    std::chrono::milliseconds routePass{100};
    std::chrono::milliseconds scanFirstRead{500};
    std::chrono::milliseconds scanBetweenReads{1000};
};

class ApiClient : public QObject {
    Q_OBJECT
public:
    // The process-wide client, created (and polling) on first use.
    static ApiClient& shared();

    enum class Polling { Start, Off };
    using Pauses = ApiClientPauses;
    // For tests and benchmarks; the program itself only uses shared().
    explicit ApiClient(const QUrl& baseURL, Polling polling = Polling::Start, Pauses pauses = {},
                       QObject* parent = nullptr);
    ~ApiClient() override;

    // LUDWELL_API_URL when it parses as a URL, else http://127.0.0.1:17841.
    static QUrl baseURLFromEnvironment();
    QUrl baseURL() const { return m_baseURL; }

    // Published state.
    const std::optional<EngineStatus>& status() const { return m_status; }
    const QList<RackInfo>& racks() const { return m_racks; }
    const QList<PluginInfo>& plugins() const { return m_plugins; }
    const std::optional<MeterData>& meters() const { return m_meters; }
    const std::optional<DeviceList>& devices() const { return m_devices; }
    const QList<AppRouteInfo>& appRoutes() const { return m_appRoutes; }
    bool allAppRoutesMuted() const { return m_allAppRoutesMuted; }
    const QList<QString>& outputPriority() const { return m_outputPriority; }
    const QList<AvailablePlugin>& availablePlugins() const { return m_availablePlugins; }
    const QList<QString>& presets() const { return m_presets; }
    bool isConnected() const { return m_isConnected; }
    bool isScanning() const { return m_isScanning; }
    const std::optional<ScanStatus>& scanStatus() const { return m_scanStatus; }

    // Polling and the core reads.
    void startPolling();
    void refreshAll();
    QCoro::Task<> fetchStatus();
    QCoro::Task<> fetchAppRoutes();

    // Racks and their plug-in chains.
    QCoro::Task<> setGain(QString rack, QString stage, double db);
    QCoro::Task<> bypassPlugin(QString rack, std::int64_t index, bool bypassed);
    QCoro::Task<> bypassRack(QString rack, bool bypassed);
    QCoro::Task<> removePlugin(QString rack, std::int64_t index);
    QCoro::Task<> addPlugin(QString rack, QString name, std::optional<QString> format);
    QCoro::Task<> movePlugin(QString rack, std::int64_t from, std::int64_t to);
    QCoro::Task<> openPluginEditor(QString rack, std::int64_t index);
    QCoro::Task<> clearMissingPlugins(QString rack);

    // Devices, sources, monitoring, recording and engine settings.
    QCoro::Task<> setOutputDevice(QString uid);
    QCoro::Task<> setTappedPIDs(QList<std::int64_t> pids);
    QCoro::Task<> setOutputPriority(QList<QString> uids);
    QCoro::Task<> fetchOutputPriority();
    QCoro::Task<> setMonitor(bool on);
    QCoro::Task<> setMonitorGain(double db);
    QCoro::Task<> startRecording();
    QCoro::Task<> stopRecording();
    QCoro::Task<> dumpRetrospective();
    QCoro::Task<> setHostTempo(double bpm);
    QCoro::Task<> installVirtualMic();
    QCoro::Task<> openPermissions();

    // Per-application routes.
    QCoro::Task<> setAppRoute(RunningApp app, QString outputUID, double volume, bool muted);
    QCoro::Task<> removeAppRoute(QString bundleId);
    QCoro::Task<> addAppRoutePlugin(QString bundleId, QString name, std::optional<QString> format);
    QCoro::Task<> removeAppRoutePlugin(QString bundleId, std::int64_t index);
    QCoro::Task<> setAllAppRoutesMuted(bool muted);

    // Presets and the available plug-ins.
    QCoro::Task<bool> savePreset(QString name);
    QCoro::Task<> loadPreset(QString name);
    QCoro::Task<> fetchAvailablePlugins();

    // Sequences: absent on success, else the message to show.
    QCoro::Task<std::optional<QString>> addAppEffect(RunningApp app, AvailablePlugin plugin, QString outputUID,
                                                     double volume, bool muted);
    void scanPlugins();

signals:
    void statusChanged();
    void racksChanged();
    void pluginsChanged();
    void metersChanged();
    void devicesChanged();
    void appRoutesChanged();
    void allAppRoutesMutedChanged();
    void outputPriorityChanged();
    void availablePluginsChanged();
    void presetsChanged();
    void isConnectedChanged();
    void isScanningChanged();
    void scanStatusChanged();

private:
    // The transport primitives every operation is built on (see EngineTransport).
    template<typename T> QCoro::Task<std::optional<T>> get(QString path)
    {
        return m_transport->get<T>(std::move(path));
    }
    QCoro::Task<bool> post(QString path, QJsonObject body, QString method = QStringLiteral("POST"))
    {
        return m_transport->post(std::move(path), std::move(body), std::move(method));
    }

    // What a change re-reads after its request, always in this order.
    enum Reread : unsigned {
        RereadNothing = 0,
        RereadPlugins = 1u << 0,
        RereadRacks = 1u << 1,
        RereadStatus = 1u << 2,
        RereadRoutes = 1u << 3,
        RereadPresets = 1u << 4,
        RereadOutputPriority = 1u << 5,
    };
    // Sends one change, then performs the re-reads named in `then` (a set of
    // Reread bits) whatever the outcome; answers the change's outcome.
    QCoro::Task<bool> change(QString path, QJsonObject body, unsigned then, QString method = QStringLiteral("POST"));

    QCoro::Task<> runFullRefresh();
    QCoro::Task<> pollMeters();
    QCoro::Task<> readRacks();
    QCoro::Task<> readPlugins();
    QCoro::Task<> readDevices();
    QCoro::Task<> readPresets();
    QCoro::Task<> runScanPoll();
    QCoro::Task<> pause(std::chrono::milliseconds duration);
    // One pass of the add-effect sequence: the route pause, then a route read.
    QCoro::Task<> routePass();

    // Stores a published property, then emits its change signal.
    template<typename T> void publish(T& property, std::type_identity_t<T> value, void (ApiClient::*changed)())
    {
        property = std::move(value);
        emit(this->*changed)();
    }
    // Reads `path` and publishes what `pick` takes from the reply; a failed
    // read publishes nothing.
    template<typename Reply, typename T, typename Pick = std::identity>
    QCoro::Task<> readAndPublish(QString path, T& property, void (ApiClient::*changed)(), Pick pick = {})
    {
        const std::optional<Reply> reply = co_await guard(this)(get<Reply>(std::move(path)));
        if (reply)
            publish(property, pick(*reply), changed);
    }

    QUrl m_baseURL;
    std::optional<EngineStatus> m_status;
    QList<RackInfo> m_racks;
    QList<PluginInfo> m_plugins;
    std::optional<MeterData> m_meters;
    std::optional<DeviceList> m_devices;
    QList<AppRouteInfo> m_appRoutes;
    bool m_allAppRoutesMuted = false;
    QList<QString> m_outputPriority;
    QList<AvailablePlugin> m_availablePlugins;
    QList<QString> m_presets;
    bool m_isConnected = false;
    bool m_isScanning = false;
    QPointer<QTimer> m_pollTimer;
    QPointer<QTimer> m_meterTimer;
    QPointer<QTimer> m_appRouteTimer;
    std::optional<ScanStatus> m_scanStatus;

    Pauses m_pauses;
    std::unique_ptr<EngineTransport> m_transport;
};
