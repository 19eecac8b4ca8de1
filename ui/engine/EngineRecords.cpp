// Strict, all-or-nothing decoding of the engine's replies, straight from
// simdjson's on-demand parser into the records. Every value of a reply is
// visited once, fields the records ignore included, so the whole text is
// checked; a value of the wrong kind only marks its field, because a key may
// repeat and the last occurrence counts. No partial record or partial list
// ever leaves this file.
#include "engine/EngineRecords.h"

#include "engine/JsonReader.h"

#include <array>
#include <string_view>
#include <type_traits>

// Joins the rack and the index with a hyphen, so rack "main" and index 2 give "main-2".
QString PluginInfo::id() const
{
    return rack + QLatin1Char('-') + QString::number(index);
}

// Joins the name and the format with a hyphen, so name "Reverb" and format "VST3" give
// "Reverb-VST3".
QString AvailablePlugin::id() const
{
    return name + QLatin1Char('-') + format;
}

namespace {

using Value = JsonReader::Value;
using Kind = JsonReader::Kind;

// How reading one value went: Wrong is a whole JSON value of the wrong kind
// or content for its field; Broken is text that is no JSON, and ends the reply.
enum class Read { Ok, Wrong, Broken };

// These traits let the templates below tell lists and optionals apart. IsList keeps QList out of
// the record reader. IsOptional decides whether a field is required.
template<typename T> struct IsList : std::false_type {};
template<typename T> struct IsList<QList<T>> : std::true_type {};
template<typename T> struct IsOptional : std::false_type {};
template<typename T> struct IsOptional<std::optional<T>> : std::true_type {};

// ---- Values -----------------------------------------------------------------

// Every reader takes the value's kind, already counted by JsonReader::kind,
// and `depth`, the containers around the value.

// A whole value of another kind than the field's.
Read mismatch(JsonReader& in, Value& v, Kind kind, int depth)
{
    // skip consumes the whole value, so reading goes on after it. If skip fails, the text is not
    // JSON at all and the reply ends.
    return in.skip(v, kind, depth) ? Read::Wrong : Read::Broken;
}

Read readValue(JsonReader& in, Value& v, Kind kind, int depth, bool& out)
{
    if (kind != Kind::boolean)
        return mismatch(in, v, kind, depth);
    // A false return from the reader means the text is no valid literal, which is Broken rather
    // than Wrong.
    return in.boolean(v, out) ? Read::Ok : Read::Broken;
}

Read readValue(JsonReader& in, Value& v, Kind kind, int depth, double& out)
{
    if (kind != Kind::number)
        return mismatch(in, v, kind, depth);
    // The field's kind was already checked above, so a false return here can only mean the text
    // itself is broken.
    return in.doubleNumber(v, out) ? Read::Ok : Read::Broken;
}

// Only a whole number within 64 bits, decided from the number as written.
Read readValue(JsonReader& in, Value& v, Kind kind, int depth, std::int64_t& out)
{
    // A well-formed number that is not a whole 64-bit value, such as 2.5, comes back as an empty
    // `whole`. That makes it Wrong. A false return means the text itself is broken.
    if (kind != Kind::number)
        return mismatch(in, v, kind, depth);
    std::optional<std::int64_t> whole;
    if (!in.wholeNumber(v, whole))
        return Read::Broken;
    if (!whole)
        return Read::Wrong;
    out = *whole;
    return Read::Ok;
}

Read readValue(JsonReader& in, Value& v, Kind kind, int depth, QString& out)
{
    if (kind != Kind::string)
        return mismatch(in, v, kind, depth);
    // The string reader's failure is a text failure, so it ends the reply.
    return in.string(v, out) ? Read::Ok : Read::Broken;
}

// These declarations come first because lists and records nest both ways: a list of records, or a
// record holding lists. Each reader must see the other.
template<typename T> Read readValue(JsonReader& in, Value& v, Kind kind, int depth, QList<T>& out);
template<typename R>
requires(std::is_class_v<R> && !IsList<R>::value)
Read readValue(JsonReader& in, Value& v, Kind kind, int depth, R& out);

template<typename T> Read readValue(JsonReader& in, Value& v, Kind kind, int depth, QList<T>& out)
{
    if (kind != Kind::array)
        return mismatch(in, v, kind, depth);
    // Nesting beyond mayEnter's limit is treated as Broken, so the whole reply fails rather than
    // recursing without bound.
    if (!JsonReader::mayEnter(depth))
        return Read::Broken;
    QList<T> list;
    Read result = Read::Ok;
    // elements visits each element in order. Returning false from the callback stops the visit and
    // makes `whole` false.
    const bool whole = in.elements(v, [&](Value& element) {
        const std::optional<Kind> elementKind = in.kind(element);
        if (!elementKind)
            return false;
        // Each element starts from a fresh value, so nothing carries over from the previous
        // element.
        T item{};
        const Read read = readValue(in, element, *elementKind, depth + 1, item);
        if (read == Read::Broken)
            return false;
        // After one Wrong element the rest are still visited, so the whole text is checked.
        // Appending stops, though. For an int list [1,"x",3], 1 is appended, "x" gives Wrong, and
        // 3 is read but not kept.
        if (read == Read::Wrong)
            result = Read::Wrong;
        else if (result == Read::Ok)
            list.append(std::move(item));
        return true;
    });
    if (!whole)
        return Read::Broken;
    // out is replaced only on Ok. On Wrong it keeps what an earlier occurrence of the same key
    // left there.
    if (result == Read::Ok)
        out = std::move(list);
    return result;
}

// ---- Fields -----------------------------------------------------------------

// One key of a record: a required key must be present, not null and of its
// field's kind; an optional one (a std::optional field) may be absent or null.
template<typename R> struct Field {
    // key is the JSON member name, matched exactly against each member's key.
    std::string_view key;
    // read decodes the member straight into its field of the record.
    Read (*read)(JsonReader& in, Value& v, Kind kind, int depth, R& record);
    bool required;
};

// MemberOf splits a pointer to member into its record and field types. For example,
// &ScanStatus::found gives ScanStatus and std::int64_t.
template<auto Member> struct MemberOf;
template<typename R, typename T, T R::*Member> struct MemberOf<Member> {
    using Record = R;
    using Type = T;
};

template<typename T> Read readField(JsonReader& in, Value& v, Kind kind, int depth, T& out)
{
    // For a required field, null is just another kind, so it reaches mismatch and gives Wrong.
    return readValue(in, v, kind, depth, out);
}

template<typename T> Read readField(JsonReader& in, Value& v, Kind kind, int depth, std::optional<T>& out)
{
    // For an optional field, null empties it. A later null therefore overrides an earlier value of
    // the same key.
    if (kind == Kind::null) {
        if (!in.null(v))
            return Read::Broken;
        out.reset();
        return Read::Ok;
    }
    // The value is decoded into a temporary, so on Wrong the optional keeps its previous state.
    T value{};
    const Read read = readValue(in, v, kind, depth, value);
    if (read == Read::Ok)
        out = std::move(value);
    return read;
}

template<auto Member> constexpr auto field(std::string_view key)
{
    using R = typename MemberOf<Member>::Record;
    // The lambda captures nothing, so it converts to the plain function pointer in Field. required
    // is true unless the member is a std::optional; for example, EngineStatus::scan is not
    // required.
    return Field<R>{key,
                    [](JsonReader& in, Value& v, Kind kind, int depth, R& record) {
                        return readField(in, v, kind, depth, record.*Member);
                    },
                    !IsOptional<typename MemberOf<Member>::Type>::value};
}

// ---- Records ----------------------------------------------------------------

template<typename R> constexpr std::array<Field<R>, 0> fieldsOf{};

// Each record's key list gives the JSON names. A key absent from the list is skipped but still
// checked. All six ScanStatus fields are required.
template<>
constexpr std::array fieldsOf<ScanStatus>{
    field<&ScanStatus::active>("active"), field<&ScanStatus::progress>("progress"),
    field<&ScanStatus::found>("found"),   field<&ScanStatus::total>("total"),
    field<&ScanStatus::format>("format"), field<&ScanStatus::attempts>("attempts"),
};

template<>
constexpr std::array fieldsOf<VirtualMicStatus>{
    field<&VirtualMicStatus::driver>("driver"),
    field<&VirtualMicStatus::active>("active"),
    field<&VirtualMicStatus::installing>("installing"),
};

// Only tapped_pids, scan and virtual_mic may be absent or null. The two nested objects go through
// the same record reader.
template<>
constexpr std::array fieldsOf<EngineStatus>{
    field<&EngineStatus::running>("running"),
    field<&EngineStatus::status>("status"),
    field<&EngineStatus::sampleRate>("sample_rate"),
    field<&EngineStatus::bufferSize>("buffer_size"),
    field<&EngineStatus::recording>("recording"),
    field<&EngineStatus::monitorMic>("monitor_mic"),
    field<&EngineStatus::monitorGainDb>("monitor_gain_db"),
    field<&EngineStatus::hasMic>("has_mic"),
    field<&EngineStatus::tempoBpm>("tempo_bpm"),
    field<&EngineStatus::retrospectiveSeconds>("retrospective_seconds"),
    field<&EngineStatus::outputDevice>("output_device"),
    field<&EngineStatus::version>("version"),
    field<&EngineStatus::tappedPids>("tapped_pids"),
    field<&EngineStatus::scan>("scan"),
    field<&EngineStatus::virtualMic>("virtual_mic"),
};

template<>
constexpr std::array fieldsOf<RackInfo>{
    field<&RackInfo::id>("id"),
    field<&RackInfo::bypassed>("bypassed"),
    field<&RackInfo::inputGainDb>("input_gain_db"),
    field<&RackInfo::outputGainDb>("output_gain_db"),
    field<&RackInfo::numPlugins>("num_plugins"),
    field<&RackInfo::missing>("missing"),
};

template<>
constexpr std::array fieldsOf<PluginInfo>{
    field<&PluginInfo::rack>("rack"),
    field<&PluginInfo::index>("index"),
    field<&PluginInfo::name>("name"),
    field<&PluginInfo::manufacturer>("manufacturer"),
    field<&PluginInfo::bypassed>("bypassed"),
    field<&PluginInfo::format>("format"),
};

template<>
constexpr std::array fieldsOf<MeterData::RackMeter>{
    field<&MeterData::RackMeter::id>("id"),       field<&MeterData::RackMeter::preL>("pre_l"),
    field<&MeterData::RackMeter::preR>("pre_r"),  field<&MeterData::RackMeter::postL>("post_l"),
    field<&MeterData::RackMeter::postR>("post_r"),
};

// racks is a list of objects, each read as a RackMeter record.
template<> constexpr std::array fieldsOf<MeterData>{field<&MeterData::racks>("racks")};

template<>
constexpr std::array fieldsOf<AvailablePlugin>{
    field<&AvailablePlugin::name>("name"),         field<&AvailablePlugin::manufacturer>("manufacturer"),
    field<&AvailablePlugin::format>("format"),     field<&AvailablePlugin::category>("category"),
    field<&AvailablePlugin::isInstrument>("is_instrument"),
};

template<>
constexpr std::array fieldsOf<DeviceList::Device>{
    field<&DeviceList::Device::uid>("uid"),
    field<&DeviceList::Device::name>("name"),
};

// A device list needs both keys. An empty "devices" array is still a valid list.
template<>
constexpr std::array fieldsOf<DeviceList>{
    field<&DeviceList::devices>("devices"),
    field<&DeviceList::current>("current"),
};

template<>
constexpr std::array fieldsOf<AppRouteInfo>{
    field<&AppRouteInfo::bundleId>("bundle_id"), field<&AppRouteInfo::name>("name"),
    field<&AppRouteInfo::pid>("pid"),            field<&AppRouteInfo::pids>("pids"),
    field<&AppRouteInfo::outputUID>("output_uid"), field<&AppRouteInfo::volume>("volume"),
    field<&AppRouteInfo::muted>("muted"),        field<&AppRouteInfo::meterL>("meter_l"),
    field<&AppRouteInfo::meterR>("meter_r"),     field<&AppRouteInfo::plugins>("plugins"),
};

template<>
constexpr std::array fieldsOf<AppRoutesResponse>{
    field<&AppRoutesResponse::routes>("routes"),
    field<&AppRoutesResponse::allMuted>("all_muted"),
};

template<> constexpr std::array fieldsOf<OutputPriorityResponse>{field<&OutputPriorityResponse::uids>("uids")};

template<> constexpr std::array fieldsOf<PresetList>{field<&PresetList::presets>("presets")};

template<typename R>
requires(std::is_class_v<R> && !IsList<R>::value)
Read readValue(JsonReader& in, Value& v, Kind kind, int depth, R& out)
{
    // A record with no fields of its own would get the empty fieldsOf default; this assert stops
    // that at compile time.
    static_assert(!fieldsOf<R>.empty(), "a record needs its fields");
    if (kind != Kind::object)
        return mismatch(in, v, kind, depth);
    if (!JsonReader::mayEnter(depth))
        return Read::Broken;
    constexpr auto& fields = fieldsOf<R>;
    // seen records the outcome of each field's last occurrence. {"active":"x","active":true} first
    // marks Wrong, then Ok, so the record is Ok.
    enum class Seen : unsigned char { Absent, Ok, Wrong };
    // Value-initialisation makes every entry Absent until its key appears.
    std::array<Seen, fields.size()> seen{};
    const bool whole = in.members(v, [&](std::string_view key, Value& member) {
        const std::optional<Kind> memberKind = in.kind(member);
        if (!memberKind)
            return false;
        // A linear search over the record's fields. Lists are short, and the first matching key
        // wins.
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].key != key)
                continue;
            const Read read = fields[i].read(in, member, *memberKind, depth + 1, out);
            seen[i] = read == Read::Ok ? Seen::Ok : Seen::Wrong;
            return read != Read::Broken;
        }
        // Unknown keys are read through in full, so malformed text anywhere still fails the reply.
        return in.skip(member, *memberKind, depth + 1);
    });
    if (!whole)
        return Read::Broken;
    // Verdicts wait until every member has been read. One Wrong field, or a required key never
    // seen, makes the record Wrong. For example, a DeviceList without "current" is Wrong.
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (seen[i] == Seen::Wrong || (seen[i] == Seen::Absent && fields[i].required))
            return Read::Wrong;
    return Read::Ok;
}

}  // namespace

template<typename T> std::optional<T> decodeReply(const QByteArray& body)
{
    T value{};
    // The callback succeeds only when the root decodes as Ok. A Wrong at any depth therefore
    // yields nothing, the same as broken text.
    const bool decoded = JsonReader::readRoot(body, [&](JsonReader& in, Value& root) {
        const std::optional<Kind> kind = in.kind(root);
        return kind && readValue(in, root, *kind, 0, value) == Read::Ok;
    });
    if (!decoded)
        return std::nullopt;
    return value;
}

// Explicit instantiation lets other files link against the template defined only here. Decoding
// any T missing from this list fails to link.
#define HARMOVA_DECODABLE(T) template std::optional<T> decodeReply<T>(const QByteArray&);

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
