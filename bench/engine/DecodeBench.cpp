// What decoding the polled replies costs the panel: builds the demo engine's
// replies at a power user's size in-process (no HTTP) and times, for each,
// simdjson's bare parse of the bytes (its DOM parser, reused, on a padded
// copy made once) beside the whole decodeReply<T> (parse and decode into the
// records), and the ratio of the two.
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
    std::printf("%-12s %9.1f KB   simdjson parse %9.1f µs   decodeReply %9.1f µs   ratio %5.2f\n", path,
                double(body.size()) / 1024, parse, decode, decode / parse);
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
