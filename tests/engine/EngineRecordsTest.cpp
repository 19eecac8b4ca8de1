// Decoding is strict and all-or-nothing: each row is one reply and whether it
// decodes, with the reason in its name.
#include "engine/EngineRecords.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QRegularExpression>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

namespace {

// A complete status reply; `change` replaces (or, with an empty value,
// removes) one key's raw JSON text.
QByteArray status(const QString& key = {}, const QString& raw = QStringLiteral("<keep>"))
{
    // The twelve keys are written in this fixed order. The entry named by `key` gets `raw` as its
    // value, or is left out when `raw` is empty. With no `key`, no entry matches because no name
    // is empty, and nothing is appended.
    const QList<QPair<QString, QString>> fields = {
        {"running", "true"},    {"status", "\"Running\""},       {"sample_rate", "48000.0"}, {"buffer_size", "256"},
        {"recording", "false"}, {"monitor_mic", "false"},        {"monitor_gain_db", "-6"},  {"has_mic", "true"},
        {"tempo_bpm", "120"},   {"retrospective_seconds", "60"}, {"output_device", "\"\""},  {"version", "\"1.4.2\""},
    };
    QStringList parts;
    bool replaced = false;
    for (const auto& [name, value] : fields) {
        if (name == key) {
            replaced = true;
            if (!raw.isEmpty())
                parts.append(QStringLiteral("\"%1\":%2").arg(name, raw));
        } else {
            parts.append(QStringLiteral("\"%1\":%2").arg(name, value));
        }
    }
    // A key that is none of the twelve is appended last with `raw`. This is how status("scan",
    // scanOk) adds a whole scan object.
    if (!key.isEmpty() && !replaced)
        parts.append(QStringLiteral("\"%1\":%2").arg(key, raw));
    // Entries are joined with commas and no spaces. Rows that edit the text rely on this exact
    // form, for example replacing ",\"attempts\":1" or "\"version\"".
    return ("{" + parts.join(',') + "}").toUtf8();
}

const QByteArray scanOk = R"({"active":true,"progress":0.5,"found":3,"total":6,"format":"VST3","attempts":1})";
const QByteArray rack = R"({"id":"sys","bypassed":false,"input_gain_db":0,"output_gain_db":-2.5,"num_plugins":1})";
// One route object, split across two raw literals that the compiler joins into a single string.
const QByteArray route = R"({"bundle_id":"a.b","name":"A","pid":7,"pids":[7],"output_uid":"","volume":1,)"
                         R"("muted":false,"meter_l":0,"meter_r":0,"plugins":["EQ"]})";

// Hides the record type behind one signature, so rows for every reply type fit one table. Only
// whether decodeReply returned a value counts, not what it holds.
template<typename T> std::function<bool(const QByteArray&)> decodesAs()
{
    return [](const QByteArray& body) { return decodeReply<T>(body).has_value(); };
}

struct Case {
    const char* name;
    std::function<bool(const QByteArray&)> decode;
    QByteArray body;
    bool decodes;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class Decoding : public testing::TestWithParam<Case> {};

TEST_P(Decoding, AllOrNothing)
{
    const Case& c = GetParam();
    // On a mismatch the body is printed, since the row name alone does not show the edited text.
    EXPECT_EQ(c.decode(c.body), c.decodes) << c.body.constData();
}

const auto Status = decodesAs<EngineStatus>();
const auto Racks = decodesAs<QList<RackInfo>>();
const auto Plugins = decodesAs<QList<PluginInfo>>();
const auto Routes = decodesAs<AppRoutesResponse>();
const auto Meters = decodesAs<MeterData>();
const auto Devices = decodesAs<DeviceList>();
const auto Presets = decodesAs<PresetList>();
const auto Available = decodesAs<QList<AvailablePlugin>>();

// Each body is a fixture edited in one place. For example, status("buffer_size", "256.5") writes
// "buffer_size":256.5 in place of 256, and "key_case_matters" drops "status" and inserts "Status"
// first.
INSTANTIATE_TEST_SUITE_P(
    Replies, Decoding,
    testing::Values(
        Case{"complete_status", Status, status(), true},
        Case{"extra_key_ignored", Status, status("colour", "\"teal\""), true},
        Case{"tapped_pids_null", Status, status("tapped_pids", "null"), true},
        Case{"tapped_pids_empty", Status, status("tapped_pids", "[]"), true},
        Case{"tapped_pids_fraction", Status, status("tapped_pids", "[1.5]"), false},
        Case{"missing_sample_rate", Status, status("sample_rate", ""), false},
        Case{"missing_buffer_size", Status, status("buffer_size", ""), false},
        Case{"missing_retrospective_seconds", Status, status("retrospective_seconds", ""), false},
        Case{"required_null", Status, status("status", "null"), false},
        Case{"key_case_matters", Status, status("status", "").replace("{", "{\"Status\":\"x\","), false},
        Case{"bool_as_number", Status, status("running", "1"), false},
        Case{"bool_as_string", Status, status("running", "\"true\""), false},
        Case{"double_accepts_integer", Status, status("sample_rate", "44100"), true},
        Case{"int_written_whole_2_0", Status, status("buffer_size", "256.0"), true},
        Case{"int_exponent_whole", Status, status("buffer_size", "1e2"), true},
        Case{"int_with_fraction", Status, status("buffer_size", "256.5"), false},
        Case{"int_int64_min", Status, status("buffer_size", "-9223372036854775808"), true},
        Case{"int_beyond_int64", Status, status("buffer_size", "9223372036854775808"), false},
        Case{"int_as_string", Status, status("buffer_size", "\"256\""), false},
        Case{"scan_complete", Status, status("scan", scanOk), true},
        Case{"scan_lacks_attempts", Status, status("scan", QString(scanOk).replace(",\"attempts\":1", "")), false},
        Case{"scan_null", Status, status("scan", "null"), true},
        Case{"virtual_mic_string", Status, status("virtual_mic", "\"current\""), false},
        Case{"virtual_mic_complete", Status,
             status("virtual_mic", R"({"driver":"current","active":true,"installing":false})"), true},
        Case{"status_as_array", Status, "[" + status() + "]", false}, Case{"not_json", Status, "running: true", false},
        Case{"empty_body", Status, "", false}, Case{"top_level_scalar", Status, "true", false},
        Case{"trailing_garbage", Status, status() + "x", false}, Case{"racks_ok", Racks, "[" + rack + "]", true},
        Case{"racks_empty_list", Racks, "[]", true},
        Case{"racks_missing_names", Racks, "[" + QByteArray(rack).replace("}", ",\"missing\":[\"Old EQ\"]}") + "]",
             true},
        Case{"racks_one_lacks_num_plugins", Racks,
             "[" + rack + "," + QByteArray(rack).replace(",\"num_plugins\":1", "") + "]", false},
        Case{"racks_as_object", Racks, rack, false},
        Case{"racks_missing_wrong_type", Racks, "[" + QByteArray(rack).replace("}", ",\"missing\":\"Old EQ\"}") + "]",
             false},
        Case{"plugin_index_fraction", Plugins,
             R"([{"rack":"sys","index":2.5,"name":"EQ","manufacturer":"K","bypassed":false,"format":"VST3"}])", false},
        Case{"plugin_index_whole_double", Plugins,
             R"([{"rack":"sys","index":2.0,"name":"EQ","manufacturer":"K","bypassed":false,"format":"VST3"}])", true},
        Case{"routes_ok", Routes, "{\"routes\":[" + route + "],\"all_muted\":false}", true},
        Case{"route_lacks_plugins", Routes,
             "{\"routes\":[" + QByteArray(route).replace(",\"plugins\":[\"EQ\"]", "") + "],\"all_muted\":false}",
             false},
        Case{"route_pids_not_list", Routes,
             "{\"routes\":[" + QByteArray(route).replace("\"pids\":[7]", "\"pids\":7") + "],\"all_muted\":false}",
             false},
        Case{"routes_lack_all_muted", Routes, "{\"routes\":[]}", false},
        Case{"meter_level_string", Meters, R"({"racks":[{"id":"sys","pre_l":0,"pre_r":0,"post_l":"0.5","post_r":0}]})",
             false},
        Case{"meters_ok", Meters, R"({"racks":[{"id":"sys","pre_l":0,"pre_r":0,"post_l":1.5,"post_r":-1}]})", true},
        Case{"device_empty_name", Devices, R"({"devices":[{"uid":"x","name":""}],"current":"x"})", true},
        Case{"device_lacks_uid", Devices, R"({"devices":[{"name":"Out"}],"current":"x"})", false},
        Case{"presets_not_strings", Presets, R"({"presets":["default",1]})", false},
        Case{"available_instrument_flag_number", Available,
             R"([{"name":"S","manufacturer":"K","format":"VST3","category":"Synth","is_instrument":0}])", false},
        // Only JSON is JSON: what a lenient reader lets through fails.
        Case{"raw_nul_in_string", Status, status("status", QString("\"Run") + QChar(0) + "ning\""), false},
        Case{"raw_tab_in_string", Status, status("status", "\"Run\tning\""), false},
        Case{"raw_newline_in_key", Status, status().replace("\"version\"", "\"ver\nsion\""), false},
        Case{"invalid_escape", Status, status("status", R"("a\qb")"), false},
        Case{"lone_surrogate_escape", Status, status("status", R"("\ud800")"), false},
        Case{"invalid_utf8", Status, status().replace("\"Running\"", "\"caf\xe9\""), false},
        Case{"number_without_leading_digit", Status, status("sample_rate", ".5"), false},
        Case{"number_ending_in_point", Status, status("sample_rate", "1."), false},
        Case{"number_point_before_exponent", Status, status("sample_rate", "1.e3"), false},
        Case{"number_leading_zero", Status, status("buffer_size", "0256"), false},
        Case{"number_plus_sign", Status, status("buffer_size", "+256"), false},
        Case{"single_quoted_string", Status, status("status", "'Running'"), false},
        Case{"comment", Status, status().replace("{", "{/* c */"), false},
        Case{"nested_deeper_than_any_reply", Status, status("colour", QString(200, '[') + QString(200, ']')), false},
        // Every valid number suits a Double field.
        Case{"double_beyond_double_range", Status, status("tempo_bpm", "1e309"), true},
        Case{"double_below_double_range", Status, status("tempo_bpm", "1e-400"), true},
        Case{"double_huge_negative", Status, status("monitor_gain_db", "-1e400"), true},
        Case{"double_many_digits", Status, status("tempo_bpm", "120.00000000000000000000000000001"), true},
        // Int is decided from the number as written, never through a double.
        Case{"int_below_int64", Status, status("buffer_size", "-9223372036854775809"), false},
        Case{"int_int64_min_with_fraction", Status, status("buffer_size", "-9223372036854775808.5"), false},
        Case{"int_tiny_fraction", Status, status("buffer_size", "1.0000000000000000001"), false},
        Case{"int_int64_max_written_whole", Status, status("buffer_size", "9223372036854775807.0"), true},
        Case{"int_int64_max_as_exponent", Status, status("buffer_size", "9.223372036854775807e18"), true},
        Case{"int_beyond_int64_as_exponent", Status, status("buffer_size", "9.223372036854775808e18"), false},
        Case{"int_huge_exponent", Status, status("buffer_size", "1e4000"), false},
        Case{"int_zero_huge_exponent", Status, status("buffer_size", "0e4000"), true},
        Case{"int_negative_exponent_whole", Status, status("buffer_size", "2560e-1"), true},
        Case{"int_negative_exponent_fraction", Status, status("buffer_size", "25e-1"), false}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(DecodedValues, OptionalListsAndNumbersKeepWhatTheEngineSent)
{
    // An absent tapped_pids and an explicit null both decode to no value, while [] decodes to an
    // empty list. The record keeps those cases apart.
    EXPECT_FALSE(decodeReply<EngineStatus>(status())->tappedPids.has_value());
    EXPECT_FALSE(decodeReply<EngineStatus>(status("tapped_pids", "null"))->tappedPids.has_value());
    EXPECT_EQ(decodeReply<EngineStatus>(status("tapped_pids", "[]"))->tappedPids, QList<std::int64_t>{});
    // 9007199254740993 is 2^53 + 1, which no double can hold, so getting it back exactly shows the
    // integer never passed through a double.
    EXPECT_EQ(decodeReply<EngineStatus>(status("tapped_pids", "[9007199254740993]"))->tappedPids,
              QList<std::int64_t>{9007199254740993});
    // An integer field written as 256.0 decodes to 256.
    EXPECT_EQ(decodeReply<EngineStatus>(status("buffer_size", "256.0"))->bufferSize, 256);

    const auto routes = decodeReply<AppRoutesResponse>("{\"routes\":[" + route + "],\"all_muted\":true}");
    ASSERT_TRUE(routes);
    EXPECT_DOUBLE_EQ(routes->routes[0].volume, 1.0);
    EXPECT_TRUE(routes->allMuted);

    // The first rack carries a "missing" list and the second does not, so the optional field is
    // checked both ways within one reply.
    const auto racks = decodeReply<QList<RackInfo>>("[" + QByteArray(rack).replace("}", ",\"missing\":[\"Old EQ\"]}") +
                                                    "," + rack + "]");
    ASSERT_TRUE(racks);
    EXPECT_EQ(racks->at(0).missing, QList<QString>{"Old EQ"});
    EXPECT_FALSE(racks->at(1).missing.has_value());
}

TEST(DecodedValues, NumbersAreReadFromTheirLiteral)
{
    struct IntRow {
        const char* literal;
        std::int64_t expected;
    };
    // Whole values written with a fraction, an exponent or a negative zero are accepted. For
    // example, 12.5e1 is 125, and 1E+2 is 100.
    for (const IntRow& row : {IntRow{"9007199254740993.0", 9007199254740993},
                              IntRow{"9007199254740993", 9007199254740993}, IntRow{"9223372036854775807.0", INT64_MAX},
                              IntRow{"-9223372036854775808", INT64_MIN}, IntRow{"-9223372036854775808.000", INT64_MIN},
                              IntRow{"1E+2", 100}, IntRow{"-0.0", 0}, IntRow{"12.5e1", 125}}) {
        const auto decoded = decodeReply<EngineStatus>(status("buffer_size", row.literal));
        ASSERT_TRUE(decoded) << row.literal;
        EXPECT_EQ(decoded->bufferSize, row.expected) << row.literal;
    }
    struct DoubleRow {
        const char* literal;
        double expected;
    };
    // 1e309 and 1e4000 saturate to DBL_MAX instead of becoming infinite, and 1e-400 underflows to
    // zero. 9007199254740993 rounds to 9007199254740992.0, the even neighbour of the tie. 4.9e-324
    // is the smallest subnormal double.
    for (const DoubleRow& row :
         {DoubleRow{"1e309", DBL_MAX}, DoubleRow{"-1e309", -DBL_MAX}, DoubleRow{"1e-400", 0.0}, DoubleRow{"0.1", 0.1},
          DoubleRow{"9007199254740993", 9007199254740992.0}, DoubleRow{"-2.5e-3", -0.0025},
          DoubleRow{"1e4000", DBL_MAX}, DoubleRow{"4.9e-324", 4.9e-324}, DoubleRow{"-1e-400", -0.0}}) {
        const auto decoded = decodeReply<EngineStatus>(status("tempo_bpm", row.literal));
        ASSERT_TRUE(decoded) << row.literal;
        // EXPECT_EQ cannot tell -0.0 from 0.0, so the sign of the "-1e-400" row is checked in
        // NegativeZeroKeepsItsSign instead.
        EXPECT_EQ(decoded->tempoBpm, row.expected) << row.literal;
    }
    // With a key repeated, the last value counts.
    const auto repeated = decodeReply<EngineStatus>(status().replace("{", "{\"version\":\"old\","));
    ASSERT_TRUE(repeated);
    EXPECT_EQ(repeated->version, "1.4.2");
    // Escapes decode to the characters they stand for.
    const auto escaped = decodeReply<EngineStatus>(status("status", R"("a\u00e9\n\ud83c\udfb5\/")"));
    ASSERT_TRUE(escaped);
    EXPECT_EQ(escaped->status, QString::fromUtf8("a\u00e9\n\U0001F3B5/"));
}

// A name may begin with U+FEFF like any other character; it is data, not a
// byte-order mark. Compared as UTF-16 code units, so that no conversion on the
// expected side can hide a lost character.
TEST(DecodedValues, StringsKeepALeadingZeroWidthNoBreakSpace)
{
    struct Row {
        const char* name;
        QByteArray body;
        std::u16string expected;
    };
    for (const Row& row : {
             Row{"raw", "{\"presets\":[\"\xEF\xBB\xBFLate Night\"]}", u"\uFEFFLate Night"},
             Row{"escaped", R"({"presets":["\uFEFFLate Night"]})", u"\uFEFFLate Night"},
             Row{"escaped_lower_case", R"({"presets":["\ufeffLate Night"]})", u"\uFEFFLate Night"},
             Row{"two_raw", "{\"presets\":[\"\xEF\xBB\xBF\xEF\xBB\xBFx\"]}", u"\uFEFF\uFEFFx"},
             Row{"two_escaped", R"({"presets":["\uFEFF\uFEFFx"]})", u"\uFEFF\uFEFFx"},
             Row{"raw_then_escaped", "{\"presets\":[\"\xEF\xBB\xBF\\uFEFF\xC3\xA9\"]}", u"\uFEFF\uFEFF\u00E9"},
             Row{"alone", "{\"presets\":[\"\xEF\xBB\xBF\"]}", u"\uFEFF"},
             Row{"inside", "{\"presets\":[\"a\xEF\xBB\xBF\"]}", u"a\uFEFF"},
         }) {
        const auto decoded = decodeReply<PresetList>(row.body);
        ASSERT_TRUE(decoded) << row.name;
        ASSERT_EQ(decoded->presets.size(), 1) << row.name;
        EXPECT_EQ(decoded->presets[0].toStdU16String(), row.expected) << row.name;
    }
    // The same rule holds for a string field of a record other than a list of presets.
    const auto withStatus = decodeReply<EngineStatus>(status("status", "\"\xEF\xBB\xBFRunning\""));
    ASSERT_TRUE(withStatus);
    EXPECT_EQ(withStatus->status.toStdU16String(), u"\uFEFFRunning");
}

// Every Double field of every record holds the double nearest to the literal,
// bit for bit, however many digits the engine wrote: engines that print with
// "%.20f" or write a double's full decimal expansion send fractions whose
// digits after "0." are worth more than 64 bits.
struct DoubleSlot {
    const char* name;
    // Decodes a valid reply whose field holds `literal`; nothing when it fails.
    std::function<std::optional<double>(const QByteArray& literal)> decode;
};

// `body` with the value of "key" replaced by `literal`.
QByteArray withValue(QByteArray body, const char* key, const QByteArray& literal)
{
    // Matches the quoted key and its value up to the next comma or closing brace, so only scalar
    // values are replaced. Every occurrence in the body is rewritten.
    const QRegularExpression value(QStringLiteral("\"%1\":[^,}]*").arg(QLatin1String(key)));
    return QString::fromUtf8(body).replace(value, QStringLiteral("\"%1\":%2").arg(key, literal)).toUtf8();
}

template<typename T, typename Get> DoubleSlot slot(const char* name, QByteArray body, const char* key, Get get)
{
    return {name, [=](const QByteArray& literal) -> std::optional<double> {
                const QByteArray reply = withValue(body, key, literal);
                // If the key is absent, the body comes back unchanged and the test would read the
                // fixture's own value. Returning nothing makes the ASSERT fail instead.
                if (!reply.contains(literal))
                    return std::nullopt;  // the fixture lost its key
                const std::optional<T> decoded = decodeReply<T>(reply);
                // A reply that fails to decode also returns nothing, which fails the ASSERT in
                // ReadToTheLastBit.
                return decoded ? std::optional(get(*decoded)) : std::nullopt;
            }};
}

const QByteArray routes = "{\"routes\":[" + route + "],\"all_muted\":false}";
// All four levels start at zero, so the only value that differs is the one a slot replaces.
const QByteArray meters = R"({"racks":[{"id":"sys","pre_l":0,"pre_r":0,"post_l":0,"post_r":0}]})";

// Thirteen fields across four reply types, each paired with a fixture that decodes and an accessor
// for the field.
const DoubleSlot doubleSlots[] = {
    slot<EngineStatus>("status_sample_rate", status(), "sample_rate",
                       [](const EngineStatus& s) { return s.sampleRate; }),
    slot<EngineStatus>("status_monitor_gain_db", status(), "monitor_gain_db",
                       [](const EngineStatus& s) { return s.monitorGainDb; }),
    slot<EngineStatus>("status_tempo_bpm", status(), "tempo_bpm", [](const EngineStatus& s) { return s.tempoBpm; }),
    slot<EngineStatus>("scan_progress", status("scan", scanOk), "progress",
                       [](const EngineStatus& s) { return s.scan.value().progress; }),
    slot<QList<RackInfo>>("rack_input_gain_db", "[" + rack + "]", "input_gain_db",
                          [](const QList<RackInfo>& r) { return r.at(0).inputGainDb; }),
    slot<QList<RackInfo>>("rack_output_gain_db", "[" + rack + "]", "output_gain_db",
                          [](const QList<RackInfo>& r) { return r.at(0).outputGainDb; }),
    slot<MeterData>("meter_pre_l", meters, "pre_l", [](const MeterData& m) { return m.racks.at(0).preL; }),
    slot<MeterData>("meter_pre_r", meters, "pre_r", [](const MeterData& m) { return m.racks.at(0).preR; }),
    slot<MeterData>("meter_post_l", meters, "post_l", [](const MeterData& m) { return m.racks.at(0).postL; }),
    slot<MeterData>("meter_post_r", meters, "post_r", [](const MeterData& m) { return m.racks.at(0).postR; }),
    slot<AppRoutesResponse>("route_volume", routes, "volume",
                            [](const AppRoutesResponse& r) { return r.routes.at(0).volume; }),
    slot<AppRoutesResponse>("route_meter_l", routes, "meter_l",
                            [](const AppRoutesResponse& r) { return r.routes.at(0).meterL; }),
    slot<AppRoutesResponse>("route_meter_r", routes, "meter_r",
                            [](const AppRoutesResponse& r) { return r.routes.at(0).meterR; }),
};

struct LongFraction {
    const char* name;
    const char* literal;
};

// Each literal has more significant digits than a double can hold. For example,
// 0.99999999999999999999 lies far closer to 1.0 than to the next double below it, so it must read
// as exactly 1.0.
const LongFraction longFractions[] = {
    {"three_quarters_printed_with_20_places", "0.75000000000000000000"},
    {"nearly_one_printed_with_20_places", "0.99999999999999999999"},
    {"negative_nearly_one", "-0.99999999999999999999"},
    {"zeros_then_20_digits", "0.0000000000000000098765432109876543210"},
    {"expansion_of_one_tenth", "0.1000000000000000055511151231257827"},
    {"meter_level_of_25_digits", "0.3668407275868217275868218"},
    {"fraction_then_exponent", "0.75000000000000000000e2"},
};

void PrintTo(const DoubleSlot& slot, std::ostream* os)
{
    *os << slot.name;
}

void PrintTo(const LongFraction& fraction, std::ostream* os)
{
    *os << fraction.literal;
}

// Combine pairs every slot with every literal: 13 × 7 = 91 tests.
class LongFractions : public testing::TestWithParam<std::tuple<DoubleSlot, LongFraction>> {};

TEST_P(LongFractions, ReadToTheLastBit)
{
    const auto& [slot, fraction] = GetParam();
    // The expected bits come from nlohmann-json's own conversion of the
    // literal (strtod), not from the one the reader uses.
    const double expected = nlohmann::json::parse(fraction.literal).get<double>();
    const std::optional<double> decoded = slot.decode(fraction.literal);
    ASSERT_TRUE(decoded) << slot.name << " " << fraction.literal;
    // Bit patterns are compared, so even a one-ulp difference or a zero of the wrong sign fails.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(*decoded), std::bit_cast<std::uint64_t>(expected))
        << fraction.literal << " read as " << *decoded << ", not " << expected;
}

INSTANTIATE_TEST_SUITE_P(EveryDoubleField, LongFractions,
                         testing::Combine(testing::ValuesIn(doubleSlots), testing::ValuesIn(longFractions)),
                         [](const testing::TestParamInfo<LongFractions::ParamType>& info) {
                             // The test name joins the slot and the fraction, for example
                             // route_volume_negative_nearly_one.
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// The sign of a negative zero survives however it is written.
TEST(DecodedValues, NegativeZeroKeepsItsSign)
{
    // -1e-400 underflows to zero, yet it must keep the minus sign like the plain negative zeros.
    for (const char* literal : {"-0", "-0.0", "-0e0", "-0E+5", "-1e-400"}) {
        const auto decoded = decodeReply<EngineStatus>(status("monitor_gain_db", literal));
        ASSERT_TRUE(decoded) << literal;
        // This holds for -0.0 as well, so the signbit check that follows is the real test.
        EXPECT_EQ(decoded->monitorGainDb, 0.0) << literal;
        EXPECT_TRUE(std::signbit(decoded->monitorGainDb)) << literal;
    }
    // An unsigned zero must stay positive, so the sign is not set on every zero.
    const auto positive = decodeReply<EngineStatus>(status("monitor_gain_db", "0"));
    ASSERT_TRUE(positive);
    EXPECT_FALSE(std::signbit(positive->monitorGainDb));
}

// Replies one byte away from valid ones: whatever decodes must be JSON.
TEST(DecodedValues, NothingThatIsNotJsonDecodes)
{
    const QList<QPair<std::function<bool(const QByteArray&)>, QByteArray>> seeds{
        {Status, status("scan", scanOk)},
        {Routes, "{\"routes\":[" + route + "],\"all_muted\":false}"},
        {Racks, "[" + rack + "]"},
        {Meters, R"({"racks":[{"id":"sys","pre_l":0.25,"pre_r":1e-3,"post_l":1.5,"post_r":-1}]})"},
    };
    // Sixteen printable edit bytes. NUL is appended separately because constructing a QByteArray
    // from a C string stops at the first NUL. 0x80 is a byte that can never start a UTF-8
    // sequence.
    QByteArray edits(".e-+0\\\"\t,:[]{}xu");
    edits.append('\0');
    edits.append('\x80');
    int tried = 0;
    for (const auto& [decodes, seed] : seeds) {
        for (qsizetype at = 0; at < seed.size(); ++at) {
            // At each position, the seed gets one deletion plus an insertion and a replacement
            // with each of the 18 edit bytes: 37 variants.
            QList<QByteArray> variants{QByteArray(seed).remove(at, 1)};
            for (const char c : edits) {
                variants.append(QByteArray(seed).insert(at, c));
                variants.append(QByteArray(seed).replace(at, 1, QByteArray(1, c)));
            }
            for (const QByteArray& body : variants) {
                ++tried;
                // The check goes one way only. Whatever decodes must be valid JSON for nlohmann's
                // accept, while a rejected variant needs no check, even if it is valid JSON.
                if (decodes(body))
                    EXPECT_TRUE(nlohmann::json::accept(body.begin(), body.end())) << body.constData();
            }
        }
    }
    // Guards against the loops silently doing nothing, for example if a seed were empty.
    EXPECT_GT(tried, 1000);
}

TEST(DecodedValues, Identities)
{
    PluginInfo plugin;
    plugin.rack = "sys";
    plugin.index = 2;
    // A plugin's id joins its rack and its index.
    EXPECT_EQ(plugin.id(), "sys-2");

    const auto available = decodeReply<QList<AvailablePlugin>>(
        R"([{"name":"Delay","manufacturer":"A","format":"VST3","category":"Fx","is_instrument":false},)"
        R"( {"name":"Delay","manufacturer":"B","format":"VST3","category":"Fx","is_instrument":false}])");
    ASSERT_TRUE(available);
    EXPECT_EQ(available->at(0).id(), "Delay-VST3");
    // The id of an available plugin joins name and format, so two plugins that differ only in
    // manufacturer share one id.
    EXPECT_EQ(available->at(0).id(), available->at(1).id());

    DeviceList::Device device{"usb-1", ""};
    // A device's id is its uid, even when its name is empty.
    EXPECT_EQ(device.id(), "usb-1");
}

}  // namespace
