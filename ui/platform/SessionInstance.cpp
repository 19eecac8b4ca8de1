#include "platform/SessionInstance.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

SessionInstance::SessionInstance(const QDBusConnection& bus, std::function<void()> onShow, QObject* parent)
    : QObject(parent), m_bus(bus), m_onShow(std::move(onShow))
{}

bool SessionInstance::own()
{
    // Never queued: a launch that does not own the name at once is not the
    // first, and must not become it later behind the running one's back.
    QDBusConnectionInterface* names = m_bus.interface();
    if (!names)
        return false;
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        names->registerService(QString::fromLatin1(serviceName), QDBusConnectionInterface::DontQueueService,
                               QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered)
        return false;
    return m_bus.registerObject(QString::fromLatin1(objectPath), this, QDBusConnection::ExportScriptableSlots);
}

SessionInstance::Claim SessionInstance::claim()
{
    if (!m_bus.isConnected()) {
        const QString message = m_bus.lastError().message();
        m_error = message.isEmpty() ? QStringLiteral("no session bus") : message;
        return Claim::noBus;
    }
    // Twice: the owner may end between our try for the name and our call.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (own())
            return Claim::first;
        const QDBusMessage call =
            QDBusMessage::createMethodCall(QString::fromLatin1(serviceName), QString::fromLatin1(objectPath),
                                           QString::fromLatin1(serviceName), QStringLiteral("Show"));
        const QDBusMessage answer = m_bus.call(call, QDBus::Block, kShowTimeoutMs);
        if (answer.type() == QDBusMessage::ReplyMessage)
            return Claim::shown;
        m_error = answer.errorMessage().isEmpty() ? answer.errorName() : answer.errorMessage();
    }
    return Claim::unanswered;
}

void SessionInstance::Show()
{
    if (m_onShow)
        m_onShow();
}
