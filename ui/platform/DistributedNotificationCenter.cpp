/*
 * Maps dotted names onto D-Bus signals. splitName cuts a name at its last dot; addObserver
 * subscribes on the bus once per name and collects the handlers; onSignal rebuilds the name from
 * each incoming message and calls that name's handlers; post emits a signal on objectPath.
 * Handlers are never removed, so every registration lasts as long as the centre.
 */
#include "platform/DistributedNotificationCenter.h"

#include <QDBusMessage>

namespace {

struct SignalName {
    QString interface;
    QString member;
};

std::optional<SignalName> splitName(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    // Example: "com.orvane.harmova.ping" gives interface "com.orvane.harmova" and member "ping". A
    // name with no dot, with only a leading dot, or ending in a dot is rejected.
    if (dot <= 0 || dot == name.size() - 1)
        return std::nullopt;
    return SignalName{name.left(dot), name.mid(dot + 1)};
}

}  // namespace

DistributedNotificationCenter& DistributedNotificationCenter::defaultCenter()
{
    // The default centre is created on first use and never deleted.
    static auto* center = new DistributedNotificationCenter(QDBusConnection::sessionBus());
    return *center;
}

DistributedNotificationCenter::DistributedNotificationCenter(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), m_bus(bus)
{}

bool DistributedNotificationCenter::isConnected() const
{
    return m_bus.isConnected();
}

QString DistributedNotificationCenter::errorText() const
{
    if (m_bus.isConnected())
        return {};
    const QString message = m_bus.lastError().message();
    // When the bus reports no error message, the fixed text still gives errorText() something to
    // show.
    return message.isEmpty() ? QStringLiteral("no session bus") : message;
}

bool DistributedNotificationCenter::addObserver(const QString& name, Handler handler)
{
    const auto parts = splitName(name);
    if (!parts || !m_bus.isConnected())
        return false;
    auto& handlers = m_observers[name];
    // Only the first handler for a name makes the bus connection; later handlers for that name
    // reuse it.
    if (handlers.empty()) {
        // A QDBusMessage slot hears the signal whatever its arguments are; a
        // typed slot would silently miss the ones without a string.
        const bool connected =
            m_bus.connect(QString(), QString(), parts->interface, parts->member, this, SLOT(onSignal(QDBusMessage)));
        if (!connected) {
            // operator[] has just created an empty list; removing it means a later addObserver for
            // this name tries to connect again.
            m_observers.remove(name);
            return false;
        }
    }
    handlers.push_back(std::move(handler));
    return true;
}

bool DistributedNotificationCenter::post(const QString& name, const QString& object)
{
    const auto parts = splitName(name);
    if (!parts || !m_bus.isConnected())
        return false;
    QDBusMessage message = QDBusMessage::createSignal(QString::fromLatin1(objectPath), parts->interface, parts->member);
    message << object;
    return m_bus.send(message);
}

void DistributedNotificationCenter::onSignal(const QDBusMessage& message)
{
    // The name is matched by its full text, so it must equal the string that was passed to
    // addObserver.
    const QString name = message.interface() + u'.' + message.member();
    const auto found = m_observers.constFind(name);
    if (found == m_observers.constEnd())
        return;
    std::optional<QString> object;
    const QVariantList arguments = message.arguments();
    // Only a first argument of type QString counts; anything else reaches handlers as nullopt.
    if (!arguments.isEmpty() && arguments.first().metaType().id() == QMetaType::QString)
        object = arguments.first().toString();
    // Copy: a handler may add observers while we iterate.
    const std::vector<Handler> handlers = found.value();
    for (const Handler& handler : handlers)
        handler(object);
}
