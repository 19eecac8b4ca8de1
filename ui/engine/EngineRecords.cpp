// Strict, all-or-nothing decoding of the engine's replies. Every field reader
// answers false on the first error, and every caller stops there, so no
// partial record or partial list ever leaves this file.
#include "engine/EngineRecords.h"

#include "engine/JsonValue.h"

#include <string_view>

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

bool readValue(const JsonValue& v, bool& out)
{
    const std::optional<bool> value = v.toBool();
    if (value)
        out = *value;
    return value.has_value();
}

bool readValue(const JsonValue& v, double& out)
{
    const std::optional<double> value = v.toDouble();
    if (value)
        out = *value;
    return value.has_value();
}

// Only a whole number within 64 bits, decided from the number as written.
bool readValue(const JsonValue& v, std::int64_t& out)
{
    const std::optional<std::int64_t> value = v.toInt();
    if (value)
        out = *value;
    return value.has_value();
}

bool readValue(const JsonValue& v, QString& out)
{
    std::optional<QString> value = v.toString();
    if (value)
        out = std::move(*value);
    return value.has_value();
}

template<typename T> bool readValue(const JsonValue& v, QList<T>& out);

// Nested records go through their own decoder.
template<typename T>
requires std::is_class_v<T>
bool readValue(const JsonValue& v, T& out)
{
    std::optional<T> decoded = decodeRecord<T>(v);
    if (!decoded)
        return false;
    out = std::move(*decoded);
    return true;
}

template<typename T> bool readValue(const JsonValue& v, QList<T>& out)
{
    const std::vector<JsonValue>* elements = v.elements();
    if (!elements)
        return false;
    QList<T> list;
    list.reserve(qsizetype(elements->size()));
    for (const JsonValue& element : *elements) {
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
template<typename T> bool requiredKey(const JsonValue& o, std::string_view key, T& out)
{
    const JsonValue* value = o.member(key);
    if (!value || value->isNull())
        return false;
    return readValue(*value, out);
}

// Absent or null gives no value; anything else must decode.
template<typename T> bool optionalKey(const JsonValue& o, std::string_view key, std::optional<T>& out)
{
    const JsonValue* value = o.member(key);
    if (!value || value->isNull()) {
        out.reset();
        return true;
    }
    T decoded{};
    if (!readValue(*value, decoded))
        return false;
    out = std::move(decoded);
    return true;
}

using namespace std::string_view_literals;

// ---- Records ----------------------------------------------------------------

bool fill(const JsonValue& o, ScanStatus& r)
{
    return requiredKey(o, "active"sv, r.active) && requiredKey(o, "progress"sv, r.progress) &&
        requiredKey(o, "found"sv, r.found) && requiredKey(o, "total"sv, r.total) &&
        requiredKey(o, "format"sv, r.format) && requiredKey(o, "attempts"sv, r.attempts);
}

bool fill(const JsonValue& o, VirtualMicStatus& r)
{
    return requiredKey(o, "driver"sv, r.driver) && requiredKey(o, "active"sv, r.active) &&
        requiredKey(o, "installing"sv, r.installing);
}

bool fill(const JsonValue& o, EngineStatus& r)
{
    return requiredKey(o, "running"sv, r.running) && requiredKey(o, "status"sv, r.status) &&
        requiredKey(o, "sample_rate"sv, r.sampleRate) && requiredKey(o, "buffer_size"sv, r.bufferSize) &&
        requiredKey(o, "recording"sv, r.recording) && requiredKey(o, "monitor_mic"sv, r.monitorMic) &&
        requiredKey(o, "monitor_gain_db"sv, r.monitorGainDb) && requiredKey(o, "has_mic"sv, r.hasMic) &&
        requiredKey(o, "tempo_bpm"sv, r.tempoBpm) &&
        requiredKey(o, "retrospective_seconds"sv, r.retrospectiveSeconds) &&
        requiredKey(o, "output_device"sv, r.outputDevice) && requiredKey(o, "version"sv, r.version) &&
        optionalKey(o, "tapped_pids"sv, r.tappedPids) && optionalKey(o, "scan"sv, r.scan) &&
        optionalKey(o, "virtual_mic"sv, r.virtualMic);
}

bool fill(const JsonValue& o, RackInfo& r)
{
    return requiredKey(o, "id"sv, r.id) && requiredKey(o, "bypassed"sv, r.bypassed) &&
        requiredKey(o, "input_gain_db"sv, r.inputGainDb) && requiredKey(o, "output_gain_db"sv, r.outputGainDb) &&
        requiredKey(o, "num_plugins"sv, r.numPlugins) && optionalKey(o, "missing"sv, r.missing);
}

bool fill(const JsonValue& o, PluginInfo& r)
{
    return requiredKey(o, "rack"sv, r.rack) && requiredKey(o, "index"sv, r.index) && requiredKey(o, "name"sv, r.name) &&
        requiredKey(o, "manufacturer"sv, r.manufacturer) && requiredKey(o, "bypassed"sv, r.bypassed) &&
        requiredKey(o, "format"sv, r.format);
}

bool fill(const JsonValue& o, MeterData::RackMeter& r)
{
    return requiredKey(o, "id"sv, r.id) && requiredKey(o, "pre_l"sv, r.preL) && requiredKey(o, "pre_r"sv, r.preR) &&
        requiredKey(o, "post_l"sv, r.postL) && requiredKey(o, "post_r"sv, r.postR);
}

bool fill(const JsonValue& o, MeterData& r)
{
    return requiredKey(o, "racks"sv, r.racks);
}

bool fill(const JsonValue& o, AvailablePlugin& r)
{
    return requiredKey(o, "name"sv, r.name) && requiredKey(o, "manufacturer"sv, r.manufacturer) &&
        requiredKey(o, "format"sv, r.format) && requiredKey(o, "category"sv, r.category) &&
        requiredKey(o, "is_instrument"sv, r.isInstrument);
}

bool fill(const JsonValue& o, DeviceList::Device& r)
{
    return requiredKey(o, "uid"sv, r.uid) && requiredKey(o, "name"sv, r.name);
}

bool fill(const JsonValue& o, DeviceList& r)
{
    return requiredKey(o, "devices"sv, r.devices) && requiredKey(o, "current"sv, r.current);
}

bool fill(const JsonValue& o, AppRouteInfo& r)
{
    return requiredKey(o, "bundle_id"sv, r.bundleId) && requiredKey(o, "name"sv, r.name) &&
        requiredKey(o, "pid"sv, r.pid) && requiredKey(o, "pids"sv, r.pids) &&
        requiredKey(o, "output_uid"sv, r.outputUID) && requiredKey(o, "volume"sv, r.volume) &&
        requiredKey(o, "muted"sv, r.muted) && requiredKey(o, "meter_l"sv, r.meterL) &&
        requiredKey(o, "meter_r"sv, r.meterR) && requiredKey(o, "plugins"sv, r.plugins);
}

bool fill(const JsonValue& o, AppRoutesResponse& r)
{
    return requiredKey(o, "routes"sv, r.routes) && requiredKey(o, "all_muted"sv, r.allMuted);
}

bool fill(const JsonValue& o, OutputPriorityResponse& r)
{
    return requiredKey(o, "uids"sv, r.uids);
}

bool fill(const JsonValue& o, PresetList& r)
{
    return requiredKey(o, "presets"sv, r.presets);
}

template<typename T> struct IsList : std::false_type {};
template<typename T> struct IsList<QList<T>> : std::true_type {};

}  // namespace

template<typename T> std::optional<T> decodeRecord(const JsonValue& json)
{
    T value{};
    if constexpr (IsList<T>::value) {
        if (!readValue(json, value))
            return std::nullopt;
    } else {
        if (json.kind() != JsonValue::Kind::Object || !fill(json, value))
            return std::nullopt;
    }
    return value;
}

template<typename T> std::optional<T> decodeReply(const QByteArray& body)
{
    const std::optional<JsonValue> document = JsonValue::parse(body);
    if (!document)
        return std::nullopt;
    return decodeRecord<T>(*document);
}

#define HARMOVA_DECODABLE(T)                                                                                           \
    template std::optional<T> decodeRecord<T>(const JsonValue&);                                                       \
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
