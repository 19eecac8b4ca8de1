// The program as a whole: picks the display platform from the command line
// (off screen for a valid render switch, and when there is no display at all),
// creates the application object with no window of its own and the one
// AppDelegate, and runs until the delegate quits. Main thread only.
#pragma once

#include <QStringList>

class LudwellUIApp {
public:
    LudwellUIApp() = delete;

    // The process's entry: returns the exit status.
    static int main(int argc, char** argv);

    // The display platform to force before the application object exists, or
    // an empty string to leave Qt's own choice. environment: the values of
    // QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY.
    struct Display {
        QString qpaPlatform;
        QString display;
        QString waylandDisplay;
    };
    static QString forcedPlatform(const QStringList& arguments, const Display& environment);
};
