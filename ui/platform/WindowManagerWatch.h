// Tells each time the window manager answers for a window: on X11, each
// configure it sends (ConfigureNotify) and each new frame it announces
// (_NET_FRAME_EXTENTS). Qt passes on neither when nothing seems to change to
// it: a manager that frames the window while a resize is on its way may answer
// with the size Qt last reported, which Qt then takes for no resize at all;
// and Qt re-reads the frame only when asked. Nothing is signalled on other
// platforms. Main thread only.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>

class QWindow;

class WindowManagerWatch : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    WindowManagerWatch(QWindow* window, QObject* parent);
    ~WindowManagerWatch() override;

signals:
    // Queued: by the time it arrives Qt has taken the answer in (the
    // window's geometry and frame margins are the manager's).
    void answered();

protected:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    QPointer<QWindow> m_window;
    quint32 m_frameExtents = 0;  // the _NET_FRAME_EXTENTS atom; 0 off X11
};
