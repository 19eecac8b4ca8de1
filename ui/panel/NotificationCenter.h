// The program's in-process notification centre: named notifications carrying
// an optional object (any QVariant), delivered synchronously, in registration
// order, to every observer of that name on the posting thread.
// Main thread only. Observers may add or remove observers, or destroy their
// context object, from inside a delivery; a removed observer is never called again.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class NotificationCenter {
public:
    using Handler = std::function<void(const QVariant& object)>;
    using Token = std::uint64_t;

    // The process's default centre.
    static NotificationCenter& defaultCenter();

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // Calls handler for every later post of name. With a context object the
    // observer ends by itself when the context is destroyed; without one it
    // lasts until removeObserver.
    Token addObserver(const QString& name, QObject* context, Handler handler);
    void removeObserver(Token token);

    // An invalid QVariant means "no object".
    void post(const QString& name, const QVariant& object = QVariant());

private:
    struct Observer {
        Token token = 0;
        QString name;
        bool hasContext = false;
        QPointer<QObject> context;
        Handler handler;
        bool removed = false;
    };
    bool isLive(const Observer& observer) const;
    void prune();

    std::vector<std::shared_ptr<Observer>> m_observers;
    Token m_nextToken = 1;
};
