// The notifications the engine and the panel exchange, on the session bus:
// the name "com.orvane.harmova.<member>" is the D-Bus signal <member> of the
// interface "com.orvane.harmova", heard from any sender on any object path and
// posted on the path "/com/orvane/harmova". A notification's object is the
// signal's first argument when that is a string; anything else (no argument,
// another type) reaches observers as "no string".
// Main thread only. Without a session bus nothing is heard or sent, and
// errorText() says why.
#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QDBusMessage;

class DistributedNotificationCenter : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const std::optional<QString>& object)>;

    // The process's centre on the session bus.
    static DistributedNotificationCenter& defaultCenter();
    explicit DistributedNotificationCenter(const QDBusConnection& bus, QObject* parent = nullptr);

    bool isConnected() const;
    QString errorText() const;
    // The bus it hears and posts on, for the program's other business there.
    QDBusConnection connection() const { return m_bus; }

    // Observers are kept for the centre's life; false when the bus is missing
    // or the name is not of the form "<interface>.<member>".
    bool addObserver(const QString& name, Handler handler);
    // Posts at once, with the object as the signal's one string argument.
    bool post(const QString& name, const QString& object);

    static constexpr const char* objectPath = "/com/orvane/harmova";

private slots:
    void onSignal(const QDBusMessage& message);

private:
    QDBusConnection m_bus;
    QHash<QString, std::vector<Handler>> m_observers;  // by full name
};
