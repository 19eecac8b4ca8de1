// The Effects tab's banner while the engine is reachable but not running: the
// audio-permission notice with the engine's status text (at most two lines)
// and "Open Settings", which asks the engine to open the system's permission
// settings. Its owner decides when it is shown. Main thread only.
#pragma once

#include "kit/WrappingText.h"

#include <QCoroTask>
#include <QWidget>

class ApiClient;
class LWPlainButton;
class QLabel;

class PermissionBanner : public QWidget {
    Q_OBJECT
public:
    PermissionBanner(ApiClient& client, QString message, QWidget* parent = nullptr);

    void setMessage(const QString& message);
    QString message() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QCoro::Task<> openPermissions();

    ApiClient& m_api;
    WrappingText* m_message = nullptr;
    LWPlainButton* m_open = nullptr;
};
