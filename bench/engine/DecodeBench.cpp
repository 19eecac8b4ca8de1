// What decoding the polled replies costs the panel: builds the demo engine's
// replies at a power user's size in-process (no HTTP) and times, for each,
// simdjson's bare parse of the bytes (its DOM parser, reused, on a padded
// copy made once) beside the whole decodeReply<T> (parse and decode into the
// records), and the ratio of the two; beside them, the parse plus turning
// each of its string values into a QString, the floor of any decoder into
// records that hold their texts as QString.
//   decode-bench [seconds-per-figure]      (default 1)
//   decode-bench --calls N                 N calls of each, for timing the
//                                          whole process from outside
#include "DemoEngine.h"
#include "engine/EngineRecords.h"

#include <QByteArray>

#include <simdjson.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string_view>

namespace {

// Microseconds per call of `work`, repeated for about `seconds` after a
// warm-up; the best of five rounds, so a busy machine shows less.
// A fixed number of calls instead, when positive.
int fixedCalls = 0;

double microsecondsPerCall(const std::function<bool()>& work, double seconds)
{
    using Clock = std::chrono::steady_clock;
    if (fixedCalls > 0) {
        const auto start = Clock::now();
        for (int i = 0; i < fixedCalls; ++i)
            if (!work()) {
                std::fprintf(stderr, "decode-bench: a reply did not decode\n");
                std::exit(1);
            }
        return std::chrono::duration<double>(Clock::now() - start).count() / fixedCalls * 1e6;
    }
    int calls = 1;
    for (;;) {
        const auto start = Clock::now();
        for (int i = 0; i < calls; ++i)
            if (!work()) {
                std::fprintf(stderr, "decode-bench: a reply did not decode\n");
                std::exit(1);
            }
        const double took = std::chrono::duration<double>(Clock::now() - start).count();
        if (took > seconds / 20)
            break;
        calls *= 2;
    }
    double best = 1e300;
    for (int round = 0; round < 5; ++round) {
        const auto start = Clock::now();
        for (int i = 0; i < calls; ++i)
            work();
        const double took = std::chrono::duration<double>(Clock::now() - start).count();
        best = std::min(best, took / calls);
    }
    return best * 1e6;
}

// The least any decoder into our records pays beyond the parse: one QString
// per string value of the reply (keys aside), made from simdjson's own tree.
// Our records hold their texts as QString, so this much is never saved.
std::size_t stringsOf(simdjson::dom::element element)
{
    switch (element.type()) {
    case simdjson::dom::element_type::STRING: {
        const std::string_view utf8 = element.get_string().value_unsafe();
        return std::size_t(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())).size());
    }
    case simdjson::dom::element_type::ARRAY: {
        std::size_t n = 0;
        const simdjson::dom::array array = element.get_array().value_unsafe();
        for (const simdjson::dom::element item : array)
            n += stringsOf(item);
        return n;
    }
    case simdjson::dom::element_type::OBJECT: {
        std::size_t n = 0;
        const simdjson::dom::object object = element.get_object().value_unsafe();
        for (const simdjson::dom::key_value_pair member : object)
            n += stringsOf(member.value);
        return n;
    }
    default:
        return 0;
    }
}

template<typename T> void measure(DemoEngine& engine, const char* path, double seconds)
{
    const DemoEngine::Answer answer = engine.handle("GET", path, "");
    const QByteArray body = QByteArray::fromStdString(answer.body);
    const simdjson::padded_string padded(answer.body);
    simdjson::dom::parser parser;
    const double parse = microsecondsPerCall(
        [&] {
            simdjson::dom::element root;
            return parser.parse(padded).get(root) == simdjson::SUCCESS;
        },
        seconds);
    const double decode = microsecondsPerCall([&] { return decodeReply<T>(body).has_value(); }, seconds);
    simdjson::dom::element tree;
    if (parser.parse(padded).get(tree) != simdjson::SUCCESS)
        std::exit(1);
    volatile std::size_t sink = 0;
    const double strings = microsecondsPerCall(
        [&] {
            sink = sink + stringsOf(tree);
            return true;
        },
        seconds);
    std::printf("%-12s %9.1f KB   simdjson parse %9.1f µs   decodeReply %9.1f µs   ratio %5.2f"
                "   (parse + its strings as QString %9.1f µs, ratio %5.2f)\n",
                path, double(body.size()) / 1024, parse, decode, decode / parse, parse + strings,
                (parse + strings) / parse);
}

}  // namespace

int main(int argc, char** argv)
{
    double seconds = 1.0;
    if (argc > 2 && std::string_view(argv[1]) == "--calls")
        fixedCalls = std::atoi(argv[2]);
    else if (argc > 1)
        seconds = std::atof(argv[1]);
    DemoEngine engine(true);
    engine.pad(5000, -1, 60);
    double load[3] = {};
    if (getloadavg(load, 3) != 3)
        load[0] = load[1] = load[2] = -1;
    std::printf("demo engine with 60 applications and 5,000 available plug-ins (load average %.2f %.2f %.2f)\n",
                load[0], load[1], load[2]);
    measure<AppRoutesResponse>(engine, "/app-routes", seconds);
    measure<MeterData>(engine, "/meters", seconds);
    measure<QList<AvailablePlugin>>(engine, "/available", seconds);
    return 0;
}
