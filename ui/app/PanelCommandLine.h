// The panel's command line as Qt's parser reads it: --help and --version,
// which are answered on standard output before any window, display or file
// is opened, and the two render switches, which the help describes and
// RenderRequest reads by its own rules. Anything else on the line is left
// alone: a render switch without valid arguments, or an option the parser does
// not know, means the normal start. Main thread only.
#pragma once

#include <QStringList>

class PanelCommandLine {
public:
    PanelCommandLine() = delete;

    enum class Answer { none, help, version };

    // What the whole command line (the program path first) asks to be told.
    // A render switch's folder is never read as an option.
    static Answer askedFor(const QStringList& arguments);

    // Prints the answer on standard output and returns the exit status (0).
    // Needs the application object (Qt's help names the program from it).
    static int answer(Answer answer);
};
