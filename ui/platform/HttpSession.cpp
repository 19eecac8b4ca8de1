#include "platform/HttpSession.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <curl/curl.h>

#include <mutex>
#include <unistd.h>
#include <vector>

// A reply larger than this is not an engine reply; the transfer is dropped.
static constexpr qsizetype maxReplyBytes = 64 * 1024 * 1024;

struct HttpSession::Transfer {
    CURL* easy = nullptr;
    QByteArray body;          // what curl sends; must outlive the handle
    curl_slist* headers = nullptr;
    QByteArray replyBody;
    char errorBuffer[CURL_ERROR_SIZE] = {};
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

namespace {

size_t appendReply(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<HttpSession::Transfer*>(user);
    const size_t bytes = size * count;
    if (transfer->replyBody.size() + qsizetype(bytes) > maxReplyBytes)
        return 0;  // makes curl fail the transfer with a write error
    transfer->replyBody.append(data, qsizetype(bytes));
    return bytes;
}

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
        QCoreApplication::instance(),
        [finished = std::move(finished)] { resume(finished); },
        Qt::QueuedConnection);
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

HttpSession::HttpSession(QObject* parent)
    : QObject(parent)
{
    static std::once_flag curlReady;
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, [this] { drive(CURL_SOCKET_TIMEOUT, 0); });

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
        transfer->reply.error = QStringLiteral("session closed");
        orphans.push_back(transfer);
    }
    m_transfers.clear();
    curl_multi_cleanup(multi);
    // A waiter resumed from one of these may be what destroys the session,
    // while the notifier or timer is still emitting: let the loop delete them.
    m_timer->stop();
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
    CURL* easy = curl_easy_init();
    transfer->easy = easy;
    if (!easy) {
        transfer->done = true;
        transfer->reply.error = QStringLiteral("no transfer handle");
        return PendingReply(transfer);
    }

    const QByteArray url = request.url.toEncoded();
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
    curl_easy_setopt(easy, CURLOPT_URL, url.constData());
    // Only plain web URLs: a base URL from the environment must not make us
    // read files or speak other protocols. No redirects, no proxy.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(request.timeout.count()));
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &appendReply);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, &HttpSession::onCloseSocket);
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, this);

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
        transfer->reply.error = QStringLiteral("could not start the transfer");
        return PendingReply(transfer);
    }
    m_transfers.emplace(easy, transfer);
    // Start the transfer now rather than one loop iteration later: curl is
    // idle here (send is never called from a curl callback). Waiters of other
    // transfers that happen to finish meanwhile resume from the event loop,
    // not from inside this call.
    if (!m_driving && m_kickPending) {
        m_kickPending = false;
        m_driving = true;
        int running = 0;
        curl_multi_socket_action(static_cast<CURLM*>(m_multi), CURL_SOCKET_TIMEOUT, 0, &running);
        m_driving = false;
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
    m_driving = true;
    m_kickPending = false;
    int running = 0;
    curl_multi_socket_action(static_cast<CURLM*>(m_multi), curl_socket_t(fd), events, &running);
    m_driving = false;
    // curl is idle now. Resuming a waiter may destroy this session, so
    // nothing below touches a member.
    resume(collectFinished());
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
        Reply& reply = transfer->reply;
        if (result == CURLE_OK) {
            long status = 0;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
            reply.ok = status > 0;
            reply.status = status;
            reply.body = std::move(transfer->replyBody);
            if (!reply.ok)
                reply.error = QStringLiteral("not an HTTP reply");
        } else {
            reply.error = QString::fromUtf8(transfer->errorBuffer[0] ? transfer->errorBuffer
                                                                      : curl_easy_strerror(result));
        }
        curl_multi_remove_handle(multi, easy);
        transfer->done = true;
        finished.push_back(std::move(transfer));
    }
    return finished;
}
