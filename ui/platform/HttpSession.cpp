#include "platform/HttpSession.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <curl/curl.h>

#include <mutex>
#include <unistd.h>
#include <vector>

// A server can keep a socket full, and curl reads a socket for as long as
// it has data. So reply bodies are taken in portions: one turn of the event
// loop receives at most this much, all transfers together (well under a
// millisecond of work on a desktop)...
static constexpr qsizetype receiveBudgetPerTurn = 64 * 1024;
// ...and transfers that hit it wait this long before they go on, so that no
// server can make the session receive more than ~13 MB a second.
static constexpr std::chrono::milliseconds receivePause{5};
// Kept reply bodies of all unfinished transfers together: beyond this, the
// transfer that would grow them fails, so that many replies that are large
// at once cannot pile up in memory however each is capped.
static constexpr qsizetype maxKeptBytesInFlight = 16 * 1024 * 1024;
// More than the client ever has in flight at once in its steady polling.
static constexpr std::size_t maxIdleHandles = 16;

struct HttpSession::Transfer {
    CURL* easy = nullptr;
    QByteArray body;  // what curl sends; must outlive the handle
    curl_slist* headers = nullptr;
    Request::Body replyMode = Request::Body::Keep;
    qsizetype maxReplyBytes = 0;
    qsizetype replyBytes = 0;  // received so far, kept or not
    bool stoppedReading = false;  // a dropped body went on too long: we hung up
    bool paused = false;  // took its share of this turn of the event loop
    bool plainRead = false;  // see HttpSession::send
    HttpSession* session = nullptr;
    QByteArray replyBody;
    // What this transfer counts against the session's bound on kept bodies:
    // what it kept, or the room it reserved for an announced length.
    qsizetype counted = 0;
    bool done = false;
    Reply reply;
    std::coroutine_handle<> waiter;

    ~Transfer()
    {
        if (easy)
            curl_easy_cleanup(easy);
        if (headers)
            curl_slist_free_all(headers);
    }
};

size_t HttpSession::receiveReply(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<HttpSession::Transfer*>(user);
    const size_t bytes = size * count;
    // Past the turn's budget the transfer waits (curl keeps this chunk and
    // hands it over again when it is resumed).
    HttpSession* session = transfer->session;
    if (session->m_receivedThisTurn >= receiveBudgetPerTurn) {
        transfer->paused = true;
        session->m_anyPaused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    session->m_receivedThisTurn += qsizetype(bytes);
    transfer->replyBytes += qsizetype(bytes);
    if (transfer->replyBytes > transfer->maxReplyBytes) {
        // Returning less than given makes curl end the transfer (a write
        // error) and close the connection.
        transfer->stoppedReading = transfer->replyMode == HttpSession::Request::Body::Discard;
        return 0;
    }
    if (transfer->replyMode == HttpSession::Request::Body::Keep) {
        if (transfer->replyBody.isEmpty())
            session->reserveAnnounced(*transfer);
        // Growing chunk by chunk would copy a large body over and over,
        // each time into freshly mapped memory.
        const qsizetype extra = std::max<qsizetype>(0, transfer->replyBody.size() + qsizetype(bytes) - transfer->counted);
        if (session->m_keptBytes + extra > maxKeptBytesInFlight)
            return 0;
        transfer->replyBody.append(data, qsizetype(bytes));
        transfer->counted += extra;
        session->m_keptBytes += extra;
    }
    return bytes;
}

void HttpSession::reserveAnnounced(Transfer& transfer)
{
    // Only a length that is announced, allowed for this reply and within the
    // session's bound is reserved, and it counts as kept from now on.
    curl_off_t announced = -1;
    if (curl_easy_getinfo(transfer.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) != CURLE_OK)
        return;
    if (announced <= 0 || announced > transfer.maxReplyBytes || announced <= transfer.counted
        || m_keptBytes - transfer.counted + qsizetype(announced) > maxKeptBytesInFlight)
        return;
    transfer.replyBody.reserve(qsizetype(announced));
    m_keptBytes += qsizetype(announced) - transfer.counted;
    transfer.counted = qsizetype(announced);
}

namespace {

void resume(const std::vector<std::shared_ptr<HttpSession::Transfer>>& finished)
{
    for (const auto& transfer : finished) {
        auto waiter = std::exchange(transfer->waiter, {});
        if (waiter)
            waiter.resume();
    }
}

void resumeLater(std::vector<std::shared_ptr<HttpSession::Transfer>> finished)
{
    // From the event loop, so that no curl call and no member of the session
    // is on the stack when a waiter resumes (it may destroy the session).
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [finished = std::move(finished)] { resume(finished); }, Qt::QueuedConnection);
}

}  // namespace

bool HttpSession::PendingReply::await_ready() const noexcept
{
    return m_transfer->done;
}

void HttpSession::PendingReply::await_suspend(std::coroutine_handle<> waiter) noexcept
{
    m_transfer->waiter = waiter;
}

HttpSession::Reply HttpSession::PendingReply::await_resume()
{
    return std::move(m_transfer->reply);
}

HttpSession::HttpSession(QObject* parent) : QObject(parent)
{
    static std::once_flag curlReady;
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, [this] { drive(CURL_SOCKET_TIMEOUT, 0); });
    m_resumeTimer = new QTimer(this);
    m_resumeTimer->setSingleShot(true);
    m_resumeTimer->setTimerType(Qt::PreciseTimer);
    connect(m_resumeTimer, &QTimer::timeout, this, &HttpSession::resumePaused);

    m_multi = curl_multi_init();
    CURLM* multi = static_cast<CURLM*>(m_multi);
    curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, &HttpSession::onSocket);
    curl_multi_setopt(multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, &HttpSession::onTimer);
    curl_multi_setopt(multi, CURLMOPT_TIMERDATA, this);
    // No cap on connections per host or in total, so nothing is ever queued;
    // keep plenty of idle connections for reuse.
    curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, 0L);
    curl_multi_setopt(multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, 0L);
    curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, 300L);
}

HttpSession::~HttpSession()
{
    CURLM* multi = static_cast<CURLM*>(m_multi);
    std::vector<std::shared_ptr<Transfer>> orphans;
    for (auto& [easy, transfer] : m_transfers) {
        curl_multi_remove_handle(multi, transfer->easy);
        transfer->done = true;
        transfer->reply = Reply{};
        orphans.push_back(transfer);
    }
    m_transfers.clear();
    curl_multi_cleanup(multi);
    for (const auto* idle : {&m_idleHandles, &m_idleReadHandles})
        for (void* easy : *idle)
            curl_easy_cleanup(static_cast<CURL*>(easy));
    // A waiter resumed from one of these may be what destroys the session,
    // while the notifier or timer is still emitting: let the loop delete them.
    m_timer->stop();
    m_resumeTimer->stop();
    for (auto& [fd, watch] : m_sockets)
        for (QSocketNotifier* notifier : {watch.read, watch.write})
            if (notifier)
                notifier->setEnabled(false);
    const QObjectList owned = children();
    for (QObject* child : owned) {
        disconnect(child, nullptr, this, nullptr);
        child->setParent(nullptr);
        child->deleteLater();
    }
    if (!orphans.empty())
        resumeLater(std::move(orphans));
}

HttpSession::PendingReply HttpSession::send(Request request)
{
    auto transfer = std::make_shared<Transfer>();
    // Most requests are plain reads, dozens a second, alike but for their URL,
    // time-out and cap: a handle that served one keeps its other options for
    // the next.
    transfer->plainRead = request.method == "GET" && !request.body && request.headers.isEmpty() &&
        !request.atMostOnce && request.replyBody == Request::Body::Keep;
    const auto [handle, configured] = takeHandle(transfer->plainRead);
    CURL* easy = static_cast<CURL*>(handle);
    transfer->easy = easy;
    if (!easy) {
        transfer->done = true;
        return PendingReply(transfer);
    }

    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
    curl_easy_setopt(easy, CURLOPT_URL, request.url.constData());
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(request.timeout.count()));
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    transfer->session = this;
    transfer->replyMode = request.replyBody;
    transfer->maxReplyBytes = request.maxReplyBytes;
    if (request.replyBody == Request::Body::Keep)
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(request.maxReplyBytes));
    if (!configured) {
        // Only plain web URLs: a base URL from the environment must not make
        // us read files or speak other protocols. No redirects, no proxy.
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(easy, CURLOPT_PROXY, "");
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpSession::receiveReply);
        curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, &HttpSession::onCloseSocket);
        curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, this);
    }
    if (request.atMostOnce) {
        // Closed afterwards too: kept, such connections would pile up in the
        // pool, each one more descriptor for every turn of the event loop.
        curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    }

    if (request.body) {
        transfer->body = std::move(*request.body);
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(transfer->body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, transfer->body.constData());
        // Big bodies would otherwise wait for a 100-continue first.
        request.headers.append("Expect:");
    }
    if (request.method != "GET" && request.method != "POST")
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.constData());
    else if (request.method == "POST" && !request.body) {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(0));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, "");
    }
    for (const QByteArray& header : std::as_const(request.headers))
        transfer->headers = curl_slist_append(transfer->headers, header.constData());
    if (transfer->headers)
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);

    if (curl_multi_add_handle(static_cast<CURLM*>(m_multi), easy) != CURLM_OK) {
        transfer->done = true;
        return PendingReply(transfer);
    }
    m_transfers.emplace(easy, transfer);
    // Start the transfer now rather than one loop iteration later: curl is
    // idle here (send is never called from a curl callback). Waiters of other
    // transfers that happen to finish meanwhile resume from the event loop,
    // not from inside this call.
    if (!m_driving && m_kickPending) {
        socketAction(CURL_SOCKET_TIMEOUT, 0);
        std::vector<std::shared_ptr<Transfer>> finished = collectFinished();
        // This request may be done already (its caller then never waits).
        std::erase_if(finished, [](const auto& t) { return !t->waiter; });
        if (!finished.empty())
            resumeLater(std::move(finished));
    }
    return PendingReply(transfer);
}

int HttpSession::onSocket(void*, int fd, int what, void* self, void*)
{
    static_cast<HttpSession*>(self)->watchSocket(fd, what);
    return 0;
}

int HttpSession::onTimer(void*, long timeoutMs, void* self)
{
    // Only schedule here: curl must not be driven from inside its callbacks.
    auto* session = static_cast<HttpSession*>(self);
    session->m_kickPending = timeoutMs == 0;
    if (timeoutMs < 0)
        session->m_timer->stop();
    else
        session->m_timer->start(int(std::min<long>(timeoutMs, 24L * 3600 * 1000)));
    return 0;
}

void HttpSession::watchSocket(int fd, int what)
{
    // Notifiers stay with their descriptor number and are only switched on
    // and off, and a read notifier that curl no longer needs stays on until
    // it fires or curl closes the socket: the event loop wakes itself each
    // time the set of watched descriptors changes, and an idle kept-alive
    // connection is usually wanted again a few milliseconds later.
    SocketWatch& watch = m_sockets[fd];
    watch.wantRead = what == CURL_POLL_IN || what == CURL_POLL_INOUT;
    const bool wantWrite = what == CURL_POLL_OUT || what == CURL_POLL_INOUT;
    if (watch.wantRead) {
        if (!watch.read) {
            watch.read = new QSocketNotifier(fd, QSocketNotifier::Read, this);
            connect(watch.read, &QSocketNotifier::activated, this, [this, fd] { onReadable(fd); });
        } else if (!watch.read->isEnabled()) {
            watch.read->setEnabled(true);
        }
    }
    if (wantWrite && !watch.write) {
        watch.write = new QSocketNotifier(fd, QSocketNotifier::Write, this);
        connect(watch.write, &QSocketNotifier::activated, this, [this, fd] { drive(fd, CURL_CSELECT_OUT); });
    } else if (watch.write && watch.write->isEnabled() != wantWrite) {
        watch.write->setEnabled(wantWrite);
    }
}

void HttpSession::onReadable(int fd)
{
    const auto it = m_sockets.find(fd);
    if (it == m_sockets.end())
        return;
    if (!it->second.wantRead) {
        // An idle connection the server closed, or data nobody asked for:
        // curl finds out when it next uses the connection.
        it->second.read->setEnabled(false);
        return;
    }
    drive(fd, CURL_CSELECT_IN);
}

int HttpSession::onCloseSocket(void* self, curl_socket_t fd)
{
    auto* session = static_cast<HttpSession*>(self);
    const auto it = session->m_sockets.find(fd);
    if (it != session->m_sockets.end()) {
        it->second.wantRead = false;
        for (QSocketNotifier* notifier : {it->second.read, it->second.write})
            if (notifier && notifier->isEnabled())
                notifier->setEnabled(false);
    }
    return ::close(fd);
}

void HttpSession::drive(int fd, int events)
{
    if (m_driving)
        return;
    socketAction(fd, events);
    // curl is idle now. Resuming a waiter may destroy this session, so
    // nothing below touches a member.
    resume(collectFinished());
}

void HttpSession::socketAction(int fd, int events)
{
    m_driving = true;
    m_kickPending = false;
    m_receivedThisTurn = 0;
    int running = 0;
    curl_multi_socket_action(static_cast<CURLM*>(m_multi), curl_socket_t(fd), events, &running);
    m_driving = false;
    scheduleResume();
}

void HttpSession::scheduleResume()
{
    if (std::exchange(m_anyPaused, false) && !m_resumeTimer->isActive())
        m_resumeTimer->start(receivePause);
}

void HttpSession::resumePaused()
{
    if (m_driving) {
        m_resumeTimer->start(receivePause);
        return;
    }
    m_driving = true;
    m_receivedThisTurn = 0;
    // Unpausing hands the kept chunk over at once and asks (through the
    // timer callback) to be driven soon; the rest follows from there.
    for (auto& [easy, transfer] : m_transfers) {
        if (std::exchange(transfer->paused, false))
            curl_easy_pause(static_cast<CURL*>(easy), CURLPAUSE_CONT);
    }
    m_driving = false;
    scheduleResume();
    std::vector<std::shared_ptr<Transfer>> finished = collectFinished();
    if (!finished.empty())
        resumeLater(std::move(finished));
}

std::vector<std::shared_ptr<HttpSession::Transfer>> HttpSession::collectFinished()
{
    CURLM* multi = static_cast<CURLM*>(m_multi);
    std::vector<std::shared_ptr<Transfer>> finished;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        // Read the message before the handle is removed: removal frees it.
        CURL* easy = message->easy_handle;
        const CURLcode result = message->data.result;
        const auto it = m_transfers.find(easy);
        if (it == m_transfers.end())
            continue;
        std::shared_ptr<Transfer> transfer = it->second;
        m_transfers.erase(it);
        m_keptBytes -= transfer->counted;
        Reply& reply = transfer->reply;
        // A dropped body we stopped receiving still came with its status.
        if (result == CURLE_OK || (result == CURLE_WRITE_ERROR && transfer->stoppedReading)) {
            long status = 0;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
            reply.ok = status > 0;
            reply.status = status;
            reply.body = std::move(transfer->replyBody);
        } else {
            transfer->replyBody = QByteArray();
        }
        curl_multi_remove_handle(multi, easy);
        transfer->easy = nullptr;
        recycleHandle(easy, transfer->plainRead && result == CURLE_OK && !transfer->paused);
        transfer->done = true;
        finished.push_back(std::move(transfer));
    }
    return finished;
}

std::pair<void*, bool> HttpSession::takeHandle(bool plainRead)
{
    if (plainRead && !m_idleReadHandles.empty()) {
        void* easy = m_idleReadHandles.back();
        m_idleReadHandles.pop_back();
        return {easy, true};
    }
    if (!m_idleHandles.empty()) {
        void* easy = m_idleHandles.back();
        m_idleHandles.pop_back();
        return {easy, false};
    }
    if (!m_idleReadHandles.empty()) {
        void* easy = m_idleReadHandles.back();
        m_idleReadHandles.pop_back();
        curl_easy_reset(static_cast<CURL*>(easy));
        return {easy, false};
    }
    return {curl_easy_init(), false};
}

void HttpSession::recycleHandle(void* easy, bool asRead)
{
    // A handle that served a plain read, and ended well, keeps its options
    // for the next one; until that sets them anew they point into the
    // finished transfer, and nothing calls them while the handle is idle.
    // Any other is reset: it keeps nothing of its last request. Connections
    // live in the multi handle's pool either way.
    std::vector<void*>& idle = asRead ? m_idleReadHandles : m_idleHandles;
    if (idle.size() >= maxIdleHandles) {
        curl_easy_cleanup(static_cast<CURL*>(easy));
        return;
    }
    if (!asRead)
        curl_easy_reset(static_cast<CURL*>(easy));
    idle.push_back(easy);
}
