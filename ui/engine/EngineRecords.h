// The engine's replies, decoded. Plain values: copied, never shared, never
// changed after decoding. Decoding is strict (RFC 8259 JSON, exact whole
// numbers) and all-or-nothing: any error anywhere in a reply yields no value.
// Threading: plain data, usable from any thread.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

struct ScanStatus {
    bool active = false;
    double progress = 0;
    std::int64_t found = 0;
    std::int64_t total = 0;
    QString format;
    std::int64_t attempts = 0;
    bool operator==(const ScanStatus&) const = default;
};

struct VirtualMicStatus {
    QString driver;  // "missing", "current" or "outdated"
    bool active = false;
    bool installing = false;
    bool operator==(const VirtualMicStatus&) const = default;
};

struct EngineStatus {
    bool running = false;
    QString status;
    double sampleRate = 0;
    std::int64_t bufferSize = 0;
    bool recording = false;
    bool monitorMic = false;
    double monitorGainDb = 0;
    bool hasMic = false;
    double tempoBpm = 0;
    std::int64_t retrospectiveSeconds = 0;
    QString outputDevice;
    QString version;
    std::optional<QList<std::int64_t>> tappedPids;
    std::optional<ScanStatus> scan;
    std::optional<VirtualMicStatus> virtualMic;
    bool operator==(const EngineStatus&) const = default;
};

struct RackInfo {
    QString id;  // identity
    bool bypassed = false;
    double inputGainDb = 0;
    double outputGainDb = 0;
    std::int64_t numPlugins = 0;
    std::optional<QList<QString>> missing;
    bool operator==(const RackInfo&) const = default;
};

struct PluginInfo {
    QString rack;
    std::int64_t index = 0;
    QString name;
    QString manufacturer;
    bool bypassed = false;
    QString format;
    QString id() const;  // rack + "-" + index
    bool operator==(const PluginInfo&) const = default;
};

struct MeterData {
    struct RackMeter {
        QString id;
        double preL = 0;
        double preR = 0;
        double postL = 0;
        double postR = 0;
        bool operator==(const RackMeter&) const = default;
    };
    QList<RackMeter> racks;
    bool operator==(const MeterData&) const = default;
};

struct AvailablePlugin {
    QString name;
    QString manufacturer;
    QString format;
    QString category;
    bool isInstrument = false;
    QString id() const;  // name + "-" + format
    bool operator==(const AvailablePlugin&) const = default;
};

struct DeviceList {
    struct Device {
        QString uid;
        QString name;
        QString id() const { return uid; }
        bool operator==(const Device&) const = default;
    };
    QList<Device> devices;
    QString current;
    bool operator==(const DeviceList&) const = default;
};

struct AppRouteInfo {
    QString bundleId;
    QString name;
    std::int64_t pid = 0;
    QList<std::int64_t> pids;
    QString outputUID;
    double volume = 0;
    bool muted = false;
    double meterL = 0;
    double meterR = 0;
    QList<QString> plugins;
    bool operator==(const AppRouteInfo&) const = default;
};

struct AppRoutesResponse {
    QList<AppRouteInfo> routes;
    bool allMuted = false;
    bool operator==(const AppRoutesResponse&) const = default;
};

struct OutputPriorityResponse {
    QList<QString> uids;
    bool operator==(const OutputPriorityResponse&) const = default;
};

struct PresetList {
    QList<QString> presets;
    bool operator==(const PresetList&) const = default;
};

// Parses a whole reply body and decodes it into T, or nothing when either
// step fails. T is one of the records above, or QList<RackInfo>,
// QList<PluginInfo>, QList<AvailablePlugin>. Depends on the bytes alone.
template<typename T> std::optional<T> decodeReply(const QByteArray& body);
