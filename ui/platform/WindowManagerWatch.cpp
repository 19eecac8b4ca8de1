/*
 * Watches the application's raw XCB events for a configure or a _NET_FRAME_EXTENTS property change
 * aimed at one window, and after each one emits answered through the event queue. The constructor
 * interns the atom and installs the filter only when there is a window and an X11 connection. The
 * nonzero atom is the mark that the filter was installed, and the destructor removes the filter
 * only under that mark.
 */
#include "platform/WindowManagerWatch.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

WindowManagerWatch::WindowManagerWatch(QWindow* window, QObject* parent) : QObject(parent), m_window(window)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!window || !x11 || !x11->connection())
        return;
    constexpr const char* name = "_NET_FRAME_EXTENTS";
    xcb_connection_t* connection = x11->connection();
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, quint16(std::strlen(name)), name), nullptr);
    // A failed intern leaves the atom at 0, so the filter is never installed and the destructor
    // does nothing.
    if (!reply)
        return;
    m_frameExtents = reply->atom;
    std::free(reply);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

WindowManagerWatch::~WindowManagerWatch()
{
    if (m_frameExtents && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool WindowManagerWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t" || !m_window || !m_window->handle())
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // winId is read only after the handle check, because on a window with no native counterpart it
    // would create one from inside an event filter.
    const auto window = xcb_window_t(m_window->winId());
    // The manager's own configures are sent events: the top bit marks them.
    const int type = event->response_type & 0x7f;
    bool answer = false;
    if (type == XCB_CONFIGURE_NOTIFY) {
        answer = reinterpret_cast<const xcb_configure_notify_event_t*>(event)->window == window;
    } else if (type == XCB_PROPERTY_NOTIFY) {
        const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        answer = property->window == window && property->atom == m_frameExtents;
    }
    // Qt takes the event in after this filter has seen it: the signal waits for that.
    if (answer)
        QMetaObject::invokeMethod(this, &WindowManagerWatch::answered, Qt::QueuedConnection);
    // Always false, so Qt and any other filters still receive every event this one looks at.
    return false;
}
