// The panel's log: one line per call to the system log (syslog, notice level),
// or to standard error when the machine has no syslog socket (containers, CI),
// so that a line is never lost. Any thread.
#pragma once

#include <QString>

namespace SystemLog {
// Writes the line as it stands (callers include their own "[HarmovaUI] " tag).
void write(const QString& line);
}  // namespace SystemLog
