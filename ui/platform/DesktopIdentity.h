// The name the desktop knows the program by: its desktop entry's file name,
// which the application, the Wayland app id and the X11 window class all
// carry, so docks and task switchers match the running panel to its menu
// entry, name and icon. Main thread only.
#pragma once

class QWindow;

class DesktopIdentity {
public:
    DesktopIdentity() = delete;

    // The desktop entry's file name, without ".desktop"; its StartupWMClass too.
    static constexpr char kDesktopFileName[] = "com.orvane.harmova";

    // Once the application object exists: the application's desktop file
    // name, which Qt's Wayland platform makes the app id.
    static void nameApplication();

    // On X11, makes the desktop file name the window's class (both names of
    // WM_CLASS); Qt would name it after the program. Between the creation of
    // the window's native window and its first showing, so a window manager
    // reads it when it first manages the window. Nothing elsewhere.
    static void nameWindow(QWindow* window);
};
