// One panel per session, on the session bus: the first instance owns the
// well-known name "com.orvane.harmova.Panel" and serves the method Show of
// the interface of that name on "/com/orvane/harmova/Panel"; a later launch
// finds the name taken and calls Show on its owner instead of starting a
// second panel. Without a session bus every launch is the first.
// Main thread only.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>

class SessionInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.orvane.harmova.Panel")
public:
    // onShow: what Show does in the first instance (bring its panel forward).
    SessionInstance(const QDBusConnection& bus, std::function<void()> onShow, QObject* parent = nullptr);

    enum class Claim {
        first,  // this process owns the name and serves Show from now on
        shown,  // another process owns it and has shown its panel
        unanswered,  // another process owns it but did not answer (errorText says why)
        noBus,  // no session bus: nothing to share (errorText says why)
    };
    // Blocks for at most kShowTimeoutMs while the owner answers.
    Claim claim();
    QString errorText() const { return m_error; }

    static constexpr const char* serviceName = "com.orvane.harmova.Panel";
    static constexpr const char* objectPath = "/com/orvane/harmova/Panel";
    static constexpr int kShowTimeoutMs = 5000;

public slots:
    // The method other launches call: only this slot is on the bus.
    Q_SCRIPTABLE void Show();

private:
    bool own();

    QDBusConnection m_bus;
    std::function<void()> m_onShow;
    QString m_error;
};
