// The demo engine that other tests and the screenshots drive: each change it
// accepts shows in the next read of the resource it changes.
#include "DemoEngine.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

// Sends a GET with an empty body and parses the answer as JSON. A status other than 200 fails the
// calling test, but the body is parsed anyway. An array reply comes back as an array value and
// anything else as an object. A body that does not parse yields an empty object, so the row's
// check fails on missing keys instead of crashing.
QJsonValue read(DemoEngine& engine, const char* path)
{
    const DemoEngine::Answer answer = engine.handle("GET", path, "");
    EXPECT_EQ(answer.status, 200) << path;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(answer.body));
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

// Collects the "name" of each plugin entry whose "rack" matches, in reply order, so a rack's chain
// can be compared as an ordered list. A value that is not an array gives an empty list.
QStringList names(const QJsonValue& plugins, const QString& rack)
{
    QStringList out;
    for (const QJsonValue& p : plugins.toArray())
        if (p["rack"].toString() == rack)
            out.append(p["name"].toString());
    return out;
}

// Reads until `condition` holds or `deadline` passes; answers whether it holds.
// The demo engine's time-driven state changes with the clock, not on a thread,
// so this only waits as long as the change takes.
bool holdsWithin(const std::function<bool()>& condition, std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        // Once the deadline has passed, the condition is evaluated one last time, so a change that
        // landed during the final sleep still counts.
        if (std::chrono::steady_clock::now() >= end)
            return condition();
        // A short pause between reads keeps the loop from spinning while the engine's clock moves
        // on.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Returns the first entry of "routes" with the given bundle id, or an empty object when there is
// none. Lookups on an empty object give undefined values, so the check fails cleanly.
QJsonObject route(const QJsonValue& routes, const QString& bundleId)
{
    for (const QJsonValue& r : routes["routes"].toArray())
        if (r["bundle_id"].toString() == bundleId)
            return r.toObject();
    return {};
}

// One row of the table: the request (method, path, body), the status it must get, the resource
// read afterwards, and a predicate over that read.
struct Change {
    const char* name;
    const char* method;
    const char* path;
    const char* body;
    int status;
    const char* readPath;
    std::function<bool(const QJsonValue&)> shows;
};

// gtest prints a parameter through this overload, so a failing row shows its name instead of a
// byte dump of the struct.
void PrintTo(const Change& c, std::ostream* os)
{
    *os << c.name;
}

class DemoChanges : public testing::TestWithParam<Change> {};

TEST_P(DemoChanges, ShowInTheNextRead)
{
    const Change& c = GetParam();
    // Each row gets its own engine, so no row sees another row's change and the table can be read
    // in any order.
    DemoEngine engine(true);
    // The status is checked, but the read follows either way. Rows that expect 400 or 404
    // therefore check that a rejected request left the state as it was.
    EXPECT_EQ(engine.handle(c.method, c.path, c.body).status, c.status);
    // On failure the resource is read a second time and printed, which is harmless because a GET
    // changes nothing.
    EXPECT_TRUE(c.shows(read(engine, c.readPath))) << read(engine, c.readPath).toVariant().toString().toStdString();
}

// The order of the "sys" rack as the rows expect it before any change. remove_plugin expects this
// list without its first entry, remove_out_of_range expects it whole, and move_plugin_down expects
// its first two swapped.
const QStringList sysChain = {"Glasswing EQ", "Tidewater Compressor", "Ember Saturator", "Lantern Reverb"};

INSTANTIATE_TEST_SUITE_P(
    Engine, DemoChanges,
    testing::Values(
        Change{"gain_out", "POST", "/gain", R"({"rack":"sys","stage":"out","db":-7.5})", 200, "/racks",
               [](auto& v) { return v[0]["output_gain_db"].toDouble() == -7.5; }},
        Change{"gain_bad_stage", "POST", "/gain", R"({"rack":"sys","stage":"mid","db":1})", 400, "/racks",
               [](auto& v) { return v[0]["output_gain_db"].toDouble() == -2.5; }},
        Change{"bypass_plugin", "POST", "/bypass", R"({"rack":"mic","index":1,"bypassed":true})", 200, "/plugins",
               [](auto& v) { return v[5]["bypassed"].toBool(); }},
        Change{"rack_bypass", "POST", "/rack-bypass", R"({"rack":"mic","bypassed":true})", 200, "/racks",
               [](auto& v) { return v[1]["bypassed"].toBool(); }},
        Change{"remove_plugin", "DELETE", "/plugins", R"({"rack":"sys","index":0})", 200, "/plugins",
               [](auto& v) { return names(v, "sys") == sysChain.mid(1); }},
        Change{"remove_out_of_range", "DELETE", "/plugins", R"({"rack":"sys","index":9})", 400, "/plugins",
               [](auto& v) { return names(v, "sys") == sysChain; }},
        Change{"add_plugin_without_format", "POST", "/plugins", R"({"rack":"mic","name":"Drift Chorus"})", 200,
               "/plugins",
               [](auto& v) {
                   // The added plugin must come last in the mic rack, and the last entry of the
                   // whole reply must carry the expected manufacturer. So the added entry is also
                   // the last plugin overall.
                   return names(v, "mic").last() == "Drift Chorus" && v.toArray().last()["manufacturer"] == "Oxbow DSP";
               }},
        Change{"move_plugin_down", "POST", "/plugins/move", R"({"rack":"sys","from":0,"to":1})", 200, "/plugins",
               [](auto& v) {
                   // Moving index 0 to index 1 swaps the first two plugins; only those two are
                   // compared.
                   return names(v, "sys").mid(0, 2) == QStringList{"Tidewater Compressor", "Glasswing EQ"};
               }},
        Change{"clear_missing", "POST", "/racks/clear-missing", R"({"rack":"sys"})", 200, "/racks",
               [](auto& v) { return !v[0].toObject().contains("missing"); }},
        Change{"output_device", "POST", "/devices/output", R"({"uid":"usb-studio-2x2"})", 200, "/status",
               [](auto& v) { return v["output_device"] == "usb-studio-2x2"; }},
        Change{"output_device_unknown", "POST", "/devices/output", R"({"uid":"nope"})", 404, "/status",
               [](auto& v) { return v["output_device"] == ""; }},
        Change{"tapped_pids_all", "POST", "/tapped-pids", R"({"pids":[]})", 200, "/status",
               [](auto& v) { return v["tapped_pids"].isArray() && v["tapped_pids"].toArray().isEmpty(); }},
        Change{"output_priority", "POST", "/output-priority", R"({"uids":["hdmi-display-1"]})", 200, "/output-priority",
               [](auto& v) { return v["uids"].toArray() == QJsonArray{"hdmi-display-1"}; }},
        Change{"monitor", "POST", "/monitor", R"({"on":true})", 200, "/status",
               [](auto& v) { return v["monitor_mic"].toBool(); }},
        Change{"monitor_gain", "POST", "/monitor/gain", R"({"db":4.5})", 200, "/status",
               [](auto& v) { return v["monitor_gain_db"].toDouble() == 4.5; }},
        Change{"record", "POST", "/record/start", "{}", 200, "/status",
               [](auto& v) { return v["recording"].toBool(); }},
        Change{"tempo", "POST", "/tempo", R"({"bpm":98})", 200, "/status",
               [](auto& v) { return v["tempo_bpm"].toDouble() == 98; }},
        Change{
            "route_set_attaches", "POST", "/app-routes/set",
            R"({"bundle_id":"com.parlance.voicechat","name":"Parlance","pid":0,"pids":[],"output_uid":"","volume":0.5,"muted":false})",
            200, "/app-routes",
            [](auto& v) {
                // The route was set with pid 0 and no plugins. The read must show a positive pid
                // and exactly one plugin, both supplied by the engine.
                const QJsonObject r = route(v, "com.parlance.voicechat");
                return r["pid"].toInteger() > 0 && r["plugins"].toArray() == QJsonArray{"Quill De-esser"};
            }},
        Change{"route_remove_absent", "POST", "/app-routes/remove", R"({"bundle_id":"no.such.app"})", 200,
               "/app-routes", [](auto& v) { return v["routes"].toArray().size() == 3; }},
        Change{"route_plugin_add", "POST", "/app-routes/plugin/add",
               R"({"bundle_id":"org.wavefront.browser","name":"Fathom Delay","format":"CLAP"})", 200, "/app-routes",
               [](auto& v) {
                   // The list must be exactly the added plugin, so the route starts with none.
                   return route(v, "org.wavefront.browser")["plugins"].toArray() == QJsonArray{"Fathom Delay"};
               }},
        Change{"route_plugin_remove", "POST", "/app-routes/plugin/remove",
               R"({"bundle_id":"com.harborlight.music","index":0})", 200, "/app-routes",
               [](auto& v) { return route(v, "com.harborlight.music")["plugins"].toArray().isEmpty(); }},
        Change{"mute_all", "POST", "/app-routes/mute-all", R"({"muted":true})", 200, "/app-routes",
               [](auto& v) { return v["all_muted"].toBool() && route(v, "org.wavefront.browser")["muted"].toBool(); }},
        Change{"preset_save", "POST", "/presets/save", R"({"name":"Evening"})", 200, "/presets",
               [](auto& v) { return v["presets"].toArray().last() == "Evening"; }},
        Change{"preset_save_slash", "POST", "/presets/save", R"({"name":"a/b"})", 400, "/presets",
               [](auto& v) { return v["presets"].toArray().size() == 3; }},
        Change{"preset_save_dot", "POST", "/presets/save", R"({"name":"v1.2"})", 400, "/presets",
               [](auto& v) { return v["presets"].toArray().size() == 3; }},
        Change{"body_not_json", "POST", "/tempo", "bpm=98", 400, "/status",
               [](auto& v) { return v["tempo_bpm"].toDouble() == 120; }}),
    [](const testing::TestParamInfo<Change>& info) { return std::string(info.param.name); });

TEST(DemoEngine, PresetLoadRestoresTheSavedChains)
{
    DemoEngine engine(true);
    // Saves the current chains under a name and then removes the first "sys" plugin, so that
    // loading has something to undo.
    engine.handle("POST", "/presets/save", R"({"name":"Before"})");
    engine.handle("DELETE", "/plugins", R"({"rack":"sys","index":0})");
    EXPECT_EQ(engine.handle("POST", "/presets/load", R"({"name":"Before"})").status, 200);
    EXPECT_EQ(names(read(engine, "/plugins"), "sys"), sysChain);
    // Loading a name that was never saved is answered with 404.
    EXPECT_EQ(engine.handle("POST", "/presets/load", R"({"name":"Nowhere"})").status, 404);
}

TEST(DemoEngine, ScanRunsWithProgressThenListsWhatItFound)
{
    DemoEngine engine(false);
    // Before any scan, the status has no "scan" key at all, not even an inactive one.
    EXPECT_FALSE(read(engine, "/status").toObject().contains("scan"));
    const auto before = read(engine, "/available").toArray().size();
    engine.handle("POST", "/scan", "{}");
    const QJsonValue running = read(engine, "/status")["scan"];
    EXPECT_TRUE(running["active"].toBool());
    // Right after the POST, the scan is active and counts one attempt.
    EXPECT_EQ(running["attempts"].toInteger(), 1);
    // Waits up to scanDuration plus 10 s of slack for the scan to end. Because the engine's state
    // follows the clock, this returns as soon as the scan is over.
    ASSERT_TRUE(holdsWithin([&] { return !read(engine, "/status")["scan"]["active"].toBool(); },
                            DemoEngine::scanDuration + std::chrono::seconds(10)));
    EXPECT_EQ(read(engine, "/status")["scan"]["progress"].toDouble(), 1.0);
    // A finished scan reports full progress and lists more available plugins than before it
    // started.
    EXPECT_GT(read(engine, "/available").toArray().size(), before);
}

TEST(DemoEngine, MetersMove)
{
    DemoEngine engine(true);
    // Samples the first rack's post_l level, then waits up to 10 s for a later read to differ from
    // it.
    const double first = read(engine, "/meters")["racks"][0]["post_l"].toDouble();
    EXPECT_TRUE(holdsWithin([&] { return read(engine, "/meters")["racks"][0]["post_l"].toDouble() != first; },
                            std::chrono::seconds(10)));
}

}  // namespace
