#include "panel/NotificationCenter.h"

#include <algorithm>

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

NotificationCenter::Token NotificationCenter::addObserver(const QString& name, QObject* context, Handler handler)
{
    prune();
    auto observer = std::make_shared<Observer>();
    observer->token = m_nextToken++;
    observer->name = name;
    observer->hasContext = context != nullptr;
    observer->context = context;
    observer->handler = std::move(handler);
    m_observers.push_back(observer);
    return observer->token;
}

void NotificationCenter::removeObserver(Token token)
{
    for (auto& observer : m_observers) {
        if (observer->token == token)
            observer->removed = true;
    }
    prune();
}

void NotificationCenter::post(const QString& name, const QVariant& object)
{
    // Deliver to a snapshot: handlers may register or remove observers while
    // we iterate, and the shared pointers keep each entry alive meanwhile.
    std::vector<std::shared_ptr<Observer>> targets;
    for (const auto& observer : m_observers) {
        if (observer->name == name && isLive(*observer))
            targets.push_back(observer);
    }
    for (const auto& observer : targets) {
        if (!isLive(*observer))
            continue;
        // Copy: the handler may remove its own observer and so drop the original.
        const Handler handler = observer->handler;
        handler(object);
    }
    prune();
}

bool NotificationCenter::isLive(const Observer& observer) const
{
    return !observer.removed && (!observer.hasContext || !observer.context.isNull());
}

void NotificationCenter::prune()
{
    std::erase_if(m_observers, [this](const std::shared_ptr<Observer>& observer) { return !isLive(*observer); });
}
