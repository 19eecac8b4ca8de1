// The engine's two kinds of request over one HTTP session: a typed read and a
// change. The client builds every operation on them; nothing else in the
// program talks to the engine. Main thread only.
//
// The transport may be destroyed while a request is in flight: the request
// then ends behind guard(), as if it had failed, and the transport is not
// touched again.
#pragma once

#include "engine/EngineRecords.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <typeinfo>

class HttpSession;

// A QObject only so that guard() can watch its life.
class EngineTransport : public QObject {
public:
    explicit EngineTransport(QUrl baseURL);
    ~EngineTransport() override;
    EngineTransport(const EngineTransport&) = delete;
    EngineTransport& operator=(const EngineTransport&) = delete;

    // The base URL with the path appended below its own path, one slash between.
    static QUrl requestURL(const QUrl& base, const QString& path);

    // GET, 3 s, HTTP status ignored, body decoded as T; nothing on any failure.
    template<typename T> QCoro::Task<std::optional<T>> get(QString path);
    // The given method ("POST" or "DELETE"), compact JSON body, 5 s; true only
    // for HTTP status 200.
    QCoro::Task<bool> post(QString path, QJsonObject body, QString method = QStringLiteral("POST"));

private:
    // The URL a read of `path` goes to, encoded.
    QByteArray readURL(const QString& path);
    // The value of a reply body: the last decoded value of `path` when the
    // body is byte for byte the last one, else the body decoded afresh.
    template<typename T> std::optional<T> decodeOnce(const QString& path, const QByteArray& body);

    QUrl m_baseURL;
    std::unique_ptr<HttpSession> m_session;
    QHash<QString, QByteArray> m_readURLs;  // per path read, its encoded URL on m_baseURL
    // Per path, the last reply body that decoded and its value (a std::optional<T>):
    // the full refresh re-reads unchanged resources every second.
    struct DecodedReply {
        QByteArray body;
        const std::type_info* type;
        std::shared_ptr<const void> value;
    };
    QHash<QString, DecodedReply> m_lastDecoded;
};
