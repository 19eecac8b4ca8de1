// The floor of the panel's always-on polling: the client's 48 reads a second
// (a full refresh of eight reads each second, one after the other; the meters
// 30 times and the routes 10 times a second) with the same libraries and
// nothing else: libcurl's multi interface on a Qt event loop, each reply
// parsed whole by simdjson. No properties, no coroutines, no views. What this
// process costs is what any client of ours must pay at least; ui-bench runs
// it beside the panel and prints the panel's figures as ratios to it.
//   floor-client BASE-URL
// Runs until it is terminated. Main thread only.
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <curl/curl.h>
#include <simdjson.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr std::array<const char*, 8> kRefresh{"/status",     "/racks",           "/plugins",   "/devices",
                                              "/app-routes", "/output-priority", "/available", "/presets"};
constexpr auto kMeterPeriod = std::chrono::nanoseconds(1'000'000'000 / 30);

class FloorClient {
public:
    explicit FloorClient(std::string base) : m_base(std::move(base))
    {
        m_multi = curl_multi_init();
        curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, &FloorClient::onSocket);
        curl_multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this);
        curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, &FloorClient::onTimer);
        curl_multi_setopt(m_multi, CURLMOPT_TIMERDATA, this);
        curl_multi_setopt(m_multi, CURLMOPT_MAXCONNECTS, 300L);
        m_curlTimer.setSingleShot(true);
        m_curlTimer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_curlTimer, &QTimer::timeout, [this] { drive(CURL_SOCKET_TIMEOUT, 0); });
    }

    // One timer: the meter slots of a fixed schedule; every third slot also
    // reads the routes, every thirtieth starts a full refresh.
    void start()
    {
        m_tick.setSingleShot(true);
        m_tick.setTimerType(Qt::CoarseTimer);
        const auto origin = std::chrono::steady_clock::now();
        QObject::connect(&m_tick, &QTimer::timeout, [this, origin] {
            const auto now = std::chrono::steady_clock::now();
            const auto slot = (now - origin + kMeterPeriod / 2) / kMeterPeriod;
            m_tick.start(std::chrono::ceil<std::chrono::milliseconds>(origin + kMeterPeriod * (slot + 1) - now));
            send("/meters", -1);
            if (slot % 3 == 0)
                send("/app-routes", -1);
            if (slot % 30 == 0)
                send(kRefresh[0], 0);
        });
        m_tick.start(std::chrono::ceil<std::chrono::milliseconds>(kMeterPeriod));
        send(kRefresh[0], 0);
    }

private:
    struct Transfer {
        std::string body;
        int refreshStep = -1;  // the full refresh's step, or -1 for a timer's read
    };

    void send(const char* path, int refreshStep)
    {
        CURL* easy = nullptr;
        if (m_idle.empty()) {
            easy = curl_easy_init();
            curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
            curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, 3000L);
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &FloorClient::receive);
        } else {
            easy = m_idle.back();
            m_idle.pop_back();
        }
        auto& transfer = m_transfers[easy];
        transfer.body.clear();
        transfer.refreshStep = refreshStep;
        const std::string url = m_base + path;
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
        curl_multi_add_handle(m_multi, easy);
    }

    static size_t receive(char* data, size_t size, size_t count, void* user)
    {
        static_cast<Transfer*>(user)->body.append(data, size * count);
        return size * count;
    }

    static int onSocket(CURL*, curl_socket_t fd, int what, void* self, void*)
    {
        auto* client = static_cast<FloorClient*>(self);
        auto& notifiers = client->m_notifiers[fd];
        const bool read = what == CURL_POLL_IN || what == CURL_POLL_INOUT;
        const bool write = what == CURL_POLL_OUT || what == CURL_POLL_INOUT;
        for (auto [notifier, type, wanted, events] :
             {std::tuple{&notifiers.first, QSocketNotifier::Read, read, CURL_CSELECT_IN},
              std::tuple{&notifiers.second, QSocketNotifier::Write, write, CURL_CSELECT_OUT}}) {
            if (wanted && !*notifier) {
                *notifier = new QSocketNotifier(fd, type);
                QObject::connect(*notifier, &QSocketNotifier::activated,
                                 [client, fd, events] { client->drive(fd, events); });
            }
            if (*notifier)
                (*notifier)->setEnabled(wanted);
        }
        return 0;
    }

    static int onTimer(CURLM*, long timeoutMs, void* self)
    {
        auto* client = static_cast<FloorClient*>(self);
        if (timeoutMs < 0)
            client->m_curlTimer.stop();
        else
            client->m_curlTimer.start(int(timeoutMs));
        return 0;
    }

    void drive(curl_socket_t fd, int events)
    {
        int running = 0;
        curl_multi_socket_action(m_multi, fd, events, &running);
        int left = 0;
        std::vector<int> nextSteps;
        while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            CURL* easy = message->easy_handle;
            curl_multi_remove_handle(m_multi, easy);
            Transfer& transfer = m_transfers[easy];
            simdjson::dom::element root;
            if (!transfer.body.empty() && m_parser.parse(transfer.body).get(root) == simdjson::SUCCESS)
                ++m_decoded;
            if (transfer.refreshStep >= 0 && transfer.refreshStep + 1 < int(kRefresh.size()))
                nextSteps.push_back(transfer.refreshStep + 1);
            m_idle.push_back(easy);
        }
        for (int step : nextSteps)
            send(kRefresh[std::size_t(step)], step);
    }

    std::string m_base;
    CURLM* m_multi = nullptr;
    QTimer m_curlTimer;
    QTimer m_tick;
    std::unordered_map<curl_socket_t, std::pair<QSocketNotifier*, QSocketNotifier*>> m_notifiers;
    std::unordered_map<CURL*, Transfer> m_transfers;
    std::vector<CURL*> m_idle;
    simdjson::dom::parser m_parser;
    long m_decoded = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: floor-client BASE-URL\n");
        return 2;
    }
    curl_global_init(CURL_GLOBAL_DEFAULT);
    std::string base = argv[1];
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    FloorClient client(base);
    client.start();
    return app.exec();
}
