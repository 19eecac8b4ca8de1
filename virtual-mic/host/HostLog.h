// The host's log: the system log with the tag "LudwellVirtualMicHost", where
// the loaded driver's own lines go too, since it logs through the same syslog
// of this process. Where the machine has no syslog socket (containers, CI) every
// line, the driver's included, goes to standard error instead, so none is lost.
// Any thread.
#pragma once

namespace HostLog {
// Call once before anything logs, the driver's loading included.
void open();
// One notice line; the caller's text follows the "[LudwellVirtualMicHost] " prefix.
void line(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A line that ends the program: also on standard error when that is not already
// where the log goes, so a user starting the host from a shell reads why.
void fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
}  // namespace HostLog
