#include "engine/EngineTransport.h"

#include "engine/CoroutineGuard.h"
#include "platform/HttpSession.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <typeinfo>

using namespace std::chrono_literals;

namespace {

constexpr auto readTimeout = 3s;
constexpr auto changeTimeout = 5s;

// The largest reply, "/available", takes about 115 bytes per plug-in: some
// 0.6 MB for a user with 5,000 plug-ins; this cap holds over 30,000. Anything
// beyond it is not an engine reply, and is refused before it costs the UI
// thread much time or memory.
constexpr qsizetype maxReadReplyBytes = 4 * 1024 * 1024;
// A change's reply body is never looked at. A short one is drained so the
// connection stays usable; a longer one is not received at all.
constexpr qsizetype maxChangeReplyBytes = 64 * 1024;

// A body holding a number JSON cannot carry (NaN, infinity) is not sent at
// all rather than sent with the number silently turned into null.
bool serialisable(const QJsonValue& value)
{
    if (value.isDouble())
        return std::isfinite(value.toDouble());
    if (value.isArray()) {
        for (const QJsonValue& element : value.toArray())
            if (!serialisable(element))
                return false;
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            if (!serialisable(it.value()))
                return false;
    }
    return true;
}

}  // namespace

EngineTransport::EngineTransport(QUrl baseURL)
    : m_baseURL(std::move(baseURL)), m_session(std::make_unique<HttpSession>())
{}

EngineTransport::~EngineTransport() = default;

QUrl EngineTransport::requestURL(const QUrl& base, const QString& path)
{
    // Work on the encoded path: decoding would turn an escaped slash in the
    // base ("ok%2Fsub", one segment) into a separator (two segments).
    QString basePath = base.path(QUrl::FullyEncoded);
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    QString tail = path;
    while (tail.startsWith(QLatin1Char('/')))
        tail.remove(0, 1);
    QUrl url = base;
    url.setPath(basePath + QLatin1Char('/') + tail, QUrl::TolerantMode);
    return url;
}

QByteArray EngineTransport::readURL(const QString& path)
{
    // The same few resources are read dozens of times a second; any other
    // path a caller reads is built each time rather than kept without bound.
    constexpr qsizetype kept = 32;
    if (const auto found = m_readURLs.constFind(path); found != m_readURLs.cend())
        return *found;
    QByteArray url = requestURL(m_baseURL, path).toEncoded();
    if (m_readURLs.size() < kept)
        m_readURLs.insert(path, url);
    return url;
}

template<typename T> QCoro::Task<std::optional<T>> EngineTransport::get(QString path)
{
    HttpSession::Request request;
    request.method = "GET";
    request.url = readURL(path);
    request.timeout = readTimeout;
    request.maxReplyBytes = maxReadReplyBytes;
    const HttpSession::Reply reply = co_await guard(this)(m_session->send(std::move(request)));
    if (!reply.ok)
        co_return std::nullopt;
    co_return decodeOnce<T>(path, reply.body);
}

template<typename T> std::optional<T> EngineTransport::decodeOnce(const QString& path, const QByteArray& body)
{
    // A value is only handed back as the type it was decoded as.
    const auto last = m_lastDecoded.constFind(path);
    if (last != m_lastDecoded.cend() && *last->type == typeid(T) && last->body == body)
        return *static_cast<const std::optional<T>*>(last->value.get());
    auto value = std::make_shared<const std::optional<T>>(decodeReply<T>(body));
    std::optional<T> result = *value;
    if (result)
        m_lastDecoded.insert(path, {body, &typeid(T), std::move(value)});
    else
        m_lastDecoded.remove(path);
    return result;
}

template QCoro::Task<std::optional<EngineStatus>> EngineTransport::get<EngineStatus>(QString);
template QCoro::Task<std::optional<MeterData>> EngineTransport::get<MeterData>(QString);
template QCoro::Task<std::optional<DeviceList>> EngineTransport::get<DeviceList>(QString);
template QCoro::Task<std::optional<AppRoutesResponse>> EngineTransport::get<AppRoutesResponse>(QString);
template QCoro::Task<std::optional<OutputPriorityResponse>> EngineTransport::get<OutputPriorityResponse>(QString);
template QCoro::Task<std::optional<PresetList>> EngineTransport::get<PresetList>(QString);
template QCoro::Task<std::optional<QList<RackInfo>>> EngineTransport::get<QList<RackInfo>>(QString);
template QCoro::Task<std::optional<QList<PluginInfo>>> EngineTransport::get<QList<PluginInfo>>(QString);
template QCoro::Task<std::optional<QList<AvailablePlugin>>> EngineTransport::get<QList<AvailablePlugin>>(QString);

QCoro::Task<bool> EngineTransport::post(QString path, QJsonObject body, QString method)
{
    HttpSession::Request request;
    request.method = method.toUtf8();
    request.url = requestURL(m_baseURL, path).toEncoded();
    request.timeout = changeTimeout;
    request.replyBody = HttpSession::Request::Body::Discard;
    request.maxReplyBytes = maxChangeReplyBytes;
    // An engine must never apply one change twice.
    request.atMostOnce = true;
    request.headers.append("Content-Type: application/json");
    if (serialisable(QJsonValue(body)))
        request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    const HttpSession::Reply reply = co_await guard(this)(m_session->send(std::move(request)));
    co_return reply.ok&& reply.status == 200;
}
