// The panel's HTTP client, one session shared by its requests: sent with
// libcurl's multi interface, driven by the Qt event loop, awaited from
// coroutines. Every request is sent at once: no per-host cap, no queue, no
// retry of our own. Idle connections are kept for reuse. Reply bodies are
// bounded (kept up to a limit, or dropped as they arrive) and received in
// portions, so that no server can hold the event loop for long.
// Threading: create, use and destroy on one thread that runs a Qt event loop.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>

#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

class QTimer;
class QSocketNotifier;

class HttpSession : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method = "GET";  // "GET", "POST", "DELETE", ...
        // Encoded (QUrl::toEncoded): a client that sends to the same few URLs
        // dozens of times a second encodes each once.
        QByteArray url;
        std::optional<QByteArray> body;  // sent when present (also when empty)
        QList<QByteArray> headers;  // "Name: value" lines
        std::chrono::milliseconds timeout{3000};  // bounds the whole exchange

        enum class Body { Keep, Discard };
        // Keep: the body is collected; one longer than maxReplyBytes, or
        // announced longer, fails the request (the announced case before any
        // of it is read).
        // Discard: the body is dropped as it arrives and only the status
        // counts; past maxReplyBytes the rest is not received at all.
        Body replyBody = Body::Keep;
        qsizetype maxReplyBytes = 8 * 1024 * 1024;

        // libcurl silently sends a request again when a kept-alive connection
        // it reused turns out closed before any reply byte. A request that
        // must reach the server at most once goes out on a connection of its
        // own, which is never re-sent on; if that connection dies, it fails.
        bool atMostOnce = false;
    };

    struct Reply {
        bool ok = false;  // an HTTP reply arrived; false on any transport failure
        long status = 0;  // HTTP status when ok
        QByteArray body;
    };

    struct Transfer;

    // What send() returns: co_await it for the reply. The request is already
    // on its way when send() returns, whether or not it is awaited.
    class PendingReply {
    public:
        explicit PendingReply(std::shared_ptr<Transfer> transfer) : m_transfer(std::move(transfer)) {}
        bool await_ready() const noexcept;
        void await_suspend(std::coroutine_handle<> waiter) noexcept;
        Reply await_resume();

    private:
        std::shared_ptr<Transfer> m_transfer;
    };

    explicit HttpSession(QObject* parent = nullptr);
    // Requests still in flight fail; their waiters resume from the event loop
    // afterwards, never from inside the destructor. A finished request's
    // waiter resumes from the event loop too, once curl is idle; it may
    // destroy the session.
    ~HttpSession() override;

    PendingReply send(Request request);

private:
    struct SocketWatch {
        QSocketNotifier* read = nullptr;
        QSocketNotifier* write = nullptr;
        bool wantRead = false;
    };

    static int onSocket(void* easy, int fd, int what, void* self, void* socketData);
    static int onTimer(void* multi, long timeoutMs, void* self);
    static int onCloseSocket(void* self, int fd);
    static size_t receiveReply(char* data, size_t size, size_t count, void* transfer);
    void reserveAnnounced(Transfer& transfer);
    void socketAction(int fd, int events);
    void scheduleResume();
    void resumePaused();
    void onReadable(int fd);
    void watchSocket(int fd, int what);
    void drive(int fd, int events);
    std::vector<std::shared_ptr<Transfer>> collectFinished();
    // An idle handle, and whether it is still set up for a plain read.
    std::pair<void*, bool> takeHandle(bool plainRead);
    void recycleHandle(void* easy, bool asRead);

    void* m_multi = nullptr;
    QTimer* m_timer = nullptr;
    QTimer* m_resumeTimer = nullptr;  // paused transfers go on when it fires
    bool m_driving = false;
    bool m_kickPending = false;  // curl asked to be driven as soon as possible
    qsizetype m_receivedThisTurn = 0;  // reply bytes taken in this turn of the loop
    bool m_anyPaused = false;  // a transfer waits for its next portion
    qsizetype m_keptBytes = 0;  // reply bodies kept by unfinished transfers
    std::unordered_map<int, SocketWatch> m_sockets;
    std::unordered_map<void*, std::shared_ptr<Transfer>> m_transfers;
    // Finished transfer handles, reset, for the next requests: a fresh handle
    // is a large zeroed allocation, and the client sends dozens a second.
    std::vector<void*> m_idleHandles;
    std::vector<void*> m_idleReadHandles;  // not reset: set up for a plain read
};
