// The program as a whole: answers --help and --version (PanelCommandLine)
// and ends, or picks the display platform from the command line and the
// session (off screen for a valid render switch; otherwise the first that can
// start, never an abort), creates the application object with no window of
// its own, names it for the desktop, creates the one AppDelegate, and runs
// until the delegate quits. Main thread only.
#pragma once

#include <QStringList>

class LudwellUIApp {
public:
    LudwellUIApp() = delete;

    // The process's entry: returns the exit status.
    static int main(int argc, char** argv);

    // The display platforms to try, in order, before the application object
    // exists (Qt takes the first that starts): the user's own QT_QPA_PLATFORM
    // first; then X11 wherever there is an X server (on a Wayland session the
    // compositor's X11 server, where the panel may place itself, stay above
    // and come to the front); then Wayland itself; off screen last, so the
    // program never fails to start. environment: the values of
    // QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY.
    struct Display {
        QString qpaPlatform;
        QString display;
        QString waylandDisplay;
    };
    static QStringList platforms(const QStringList& arguments, const Display& environment);
};
