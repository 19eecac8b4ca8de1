// Strict, all-or-nothing decoding of the engine's replies. Every field reader
// answers false on the first error, and every caller stops there, so no
// partial record or partial list ever leaves this file.
#include "engine/EngineRecords.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaType>
#include <QVariant>

#include <cmath>

QString PluginInfo::id() const
{
    return rack + QLatin1Char('-') + QString::number(index);
}

QString AvailablePlugin::id() const
{
    return name + QLatin1Char('-') + format;
}

namespace {

// ---- Scalars ----------------------------------------------------------------

bool readValue(const QJsonValue& v, bool& out)
{
    if (!v.isBool())
        return false;
    out = v.toBool();
    return true;
}

bool readValue(const QJsonValue& v, double& out)
{
    if (!v.isDouble())
        return false;
    out = v.toDouble();
    return true;
}

// The parser keeps whole numbers as 64-bit integers; a value built in memory
// may still hold a whole double, which counts as long as it fits.
bool readValue(const QJsonValue& v, std::int64_t& out)
{
    if (!v.isDouble())
        return false;
    if (v.toVariant().metaType().id() == QMetaType::LongLong) {
        out = v.toInteger();
        return true;
    }
    const double d = v.toDouble();
    constexpr double limit = 9223372036854775808.0;  // 2^63
    if (!std::isfinite(d) || std::trunc(d) != d || d < -limit || d >= limit)
        return false;
    out = static_cast<std::int64_t>(d);
    return true;
}

bool readValue(const QJsonValue& v, QString& out)
{
    if (!v.isString())
        return false;
    out = v.toString();
    return true;
}

template <typename T>
bool readValue(const QJsonValue& v, QList<T>& out);

// Nested records go through their own decoder.
template <typename T>
    requires std::is_class_v<T>
bool readValue(const QJsonValue& v, T& out)
{
    std::optional<T> decoded = decodeRecord<T>(v);
    if (!decoded)
        return false;
    out = std::move(*decoded);
    return true;
}

template <typename T>
bool readValue(const QJsonValue& v, QList<T>& out)
{
    if (!v.isArray())
        return false;
    const QJsonArray array = v.toArray();
    QList<T> list;
    list.reserve(array.size());
    for (const QJsonValue& element : array) {
        T item{};
        if (!readValue(element, item))
            return false;
        list.append(std::move(item));
    }
    out = std::move(list);
    return true;
}

// ---- Keys -------------------------------------------------------------------

// Present, not null, of the right type.
template <typename T>
bool requiredKey(const QJsonObject& o, QLatin1StringView key, T& out)
{
    const auto it = o.constFind(key);
    if (it == o.constEnd() || it->isNull())
        return false;
    return readValue(*it, out);
}

// Absent or null gives no value; anything else must decode.
template <typename T>
bool optionalKey(const QJsonObject& o, QLatin1StringView key, std::optional<T>& out)
{
    const auto it = o.constFind(key);
    if (it == o.constEnd() || it->isNull()) {
        out.reset();
        return true;
    }
    T value{};
    if (!readValue(*it, value))
        return false;
    out = std::move(value);
    return true;
}

using namespace Qt::StringLiterals;

// ---- Records ----------------------------------------------------------------

bool fill(const QJsonObject& o, ScanStatus& r)
{
    return requiredKey(o, "active"_L1, r.active) && requiredKey(o, "progress"_L1, r.progress)
        && requiredKey(o, "found"_L1, r.found) && requiredKey(o, "total"_L1, r.total)
        && requiredKey(o, "format"_L1, r.format) && requiredKey(o, "attempts"_L1, r.attempts);
}

bool fill(const QJsonObject& o, VirtualMicStatus& r)
{
    return requiredKey(o, "driver"_L1, r.driver) && requiredKey(o, "active"_L1, r.active)
        && requiredKey(o, "installing"_L1, r.installing);
}

bool fill(const QJsonObject& o, EngineStatus& r)
{
    return requiredKey(o, "running"_L1, r.running) && requiredKey(o, "status"_L1, r.status)
        && requiredKey(o, "sample_rate"_L1, r.sampleRate) && requiredKey(o, "buffer_size"_L1, r.bufferSize)
        && requiredKey(o, "recording"_L1, r.recording) && requiredKey(o, "monitor_mic"_L1, r.monitorMic)
        && requiredKey(o, "monitor_gain_db"_L1, r.monitorGainDb) && requiredKey(o, "has_mic"_L1, r.hasMic)
        && requiredKey(o, "tempo_bpm"_L1, r.tempoBpm)
        && requiredKey(o, "retrospective_seconds"_L1, r.retrospectiveSeconds)
        && requiredKey(o, "output_device"_L1, r.outputDevice) && requiredKey(o, "version"_L1, r.version)
        && optionalKey(o, "tapped_pids"_L1, r.tappedPids) && optionalKey(o, "scan"_L1, r.scan)
        && optionalKey(o, "virtual_mic"_L1, r.virtualMic);
}

bool fill(const QJsonObject& o, RackInfo& r)
{
    return requiredKey(o, "id"_L1, r.id) && requiredKey(o, "bypassed"_L1, r.bypassed)
        && requiredKey(o, "input_gain_db"_L1, r.inputGainDb) && requiredKey(o, "output_gain_db"_L1, r.outputGainDb)
        && requiredKey(o, "num_plugins"_L1, r.numPlugins) && optionalKey(o, "missing"_L1, r.missing);
}

bool fill(const QJsonObject& o, PluginInfo& r)
{
    return requiredKey(o, "rack"_L1, r.rack) && requiredKey(o, "index"_L1, r.index)
        && requiredKey(o, "name"_L1, r.name) && requiredKey(o, "manufacturer"_L1, r.manufacturer)
        && requiredKey(o, "bypassed"_L1, r.bypassed) && requiredKey(o, "format"_L1, r.format);
}

bool fill(const QJsonObject& o, MeterData::RackMeter& r)
{
    return requiredKey(o, "id"_L1, r.id) && requiredKey(o, "pre_l"_L1, r.preL) && requiredKey(o, "pre_r"_L1, r.preR)
        && requiredKey(o, "post_l"_L1, r.postL) && requiredKey(o, "post_r"_L1, r.postR);
}

bool fill(const QJsonObject& o, MeterData& r)
{
    return requiredKey(o, "racks"_L1, r.racks);
}

bool fill(const QJsonObject& o, AvailablePlugin& r)
{
    return requiredKey(o, "name"_L1, r.name) && requiredKey(o, "manufacturer"_L1, r.manufacturer)
        && requiredKey(o, "format"_L1, r.format) && requiredKey(o, "category"_L1, r.category)
        && requiredKey(o, "is_instrument"_L1, r.isInstrument);
}

bool fill(const QJsonObject& o, DeviceList::Device& r)
{
    return requiredKey(o, "uid"_L1, r.uid) && requiredKey(o, "name"_L1, r.name);
}

bool fill(const QJsonObject& o, DeviceList& r)
{
    return requiredKey(o, "devices"_L1, r.devices) && requiredKey(o, "current"_L1, r.current);
}

bool fill(const QJsonObject& o, AppRouteInfo& r)
{
    return requiredKey(o, "bundle_id"_L1, r.bundleId) && requiredKey(o, "name"_L1, r.name)
        && requiredKey(o, "pid"_L1, r.pid) && requiredKey(o, "pids"_L1, r.pids)
        && requiredKey(o, "output_uid"_L1, r.outputUID) && requiredKey(o, "volume"_L1, r.volume)
        && requiredKey(o, "muted"_L1, r.muted) && requiredKey(o, "meter_l"_L1, r.meterL)
        && requiredKey(o, "meter_r"_L1, r.meterR) && requiredKey(o, "plugins"_L1, r.plugins);
}

bool fill(const QJsonObject& o, AppRoutesResponse& r)
{
    return requiredKey(o, "routes"_L1, r.routes) && requiredKey(o, "all_muted"_L1, r.allMuted);
}

bool fill(const QJsonObject& o, OutputPriorityResponse& r)
{
    return requiredKey(o, "uids"_L1, r.uids);
}

bool fill(const QJsonObject& o, PresetList& r)
{
    return requiredKey(o, "presets"_L1, r.presets);
}

template <typename T>
struct IsList : std::false_type {};
template <typename T>
struct IsList<QList<T>> : std::true_type {};

}  // namespace

template <typename T>
std::optional<T> decodeRecord(const QJsonValue& json)
{
    T value{};
    if constexpr (IsList<T>::value) {
        if (!readValue(json, value))
            return std::nullopt;
    } else {
        if (!json.isObject() || !fill(json.toObject(), value))
            return std::nullopt;
    }
    return value;
}

template <typename T>
std::optional<T> decodeReply(const QByteArray& body)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    if (document.isObject())
        return decodeRecord<T>(QJsonValue(document.object()));
    if (document.isArray())
        return decodeRecord<T>(QJsonValue(document.array()));
    return std::nullopt;
}

#define HARMOVA_DECODABLE(T)                                      \
    template std::optional<T> decodeRecord<T>(const QJsonValue&); \
    template std::optional<T> decodeReply<T>(const QByteArray&);

HARMOVA_DECODABLE(ScanStatus)
HARMOVA_DECODABLE(VirtualMicStatus)
HARMOVA_DECODABLE(EngineStatus)
HARMOVA_DECODABLE(RackInfo)
HARMOVA_DECODABLE(PluginInfo)
HARMOVA_DECODABLE(MeterData)
HARMOVA_DECODABLE(MeterData::RackMeter)
HARMOVA_DECODABLE(AvailablePlugin)
HARMOVA_DECODABLE(DeviceList)
HARMOVA_DECODABLE(DeviceList::Device)
HARMOVA_DECODABLE(AppRouteInfo)
HARMOVA_DECODABLE(AppRoutesResponse)
HARMOVA_DECODABLE(OutputPriorityResponse)
HARMOVA_DECODABLE(PresetList)
HARMOVA_DECODABLE(QList<RackInfo>)
HARMOVA_DECODABLE(QList<PluginInfo>)
HARMOVA_DECODABLE(QList<AvailablePlugin>)
