/*
 * Names the program after its desktop file: once for the whole application, and on X11 for each
 * window by writing WM_CLASS through xcb on its native window id. nameWindow does nothing when it
 * gets no window or finds no X11 connection, which is the case under Wayland.
 */
#include "platform/DesktopIdentity.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

void DesktopIdentity::nameApplication()
{
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopFileName));
}

void DesktopIdentity::nameWindow(QWindow* window)
{
    // nativeInterface returns null on any platform other than X11, and qGuiApp is null before the
    // application object exists.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!window || !x11 || !x11->connection())
        return;
    // Instance and class, each ending in a zero byte (ICCCM 4.1.2.5).
    const QByteArray name(kDesktopFileName);
    // Example: with name N, the value is N, a zero byte, N, a zero byte; its size includes both
    // zero bytes.
    const QByteArray value = name + '\0' + name + '\0';
    xcb_change_property(x11->connection(), XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()), XCB_ATOM_WM_CLASS,
                        XCB_ATOM_STRING, 8, quint32(value.size()), value.constData());
    // Without the flush, the property could stay buffered until the next xcb request.
    xcb_flush(x11->connection());
}
