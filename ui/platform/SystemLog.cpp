/*
 * Sends each line to syslog, opening the log once with the pid attached, or to standard error,
 * flushed at once, when /dev/log is not writable.
 */
#include "platform/SystemLog.h"

#include <cstdio>
#include <mutex>
#include <syslog.h>
#include <unistd.h>

namespace {

bool hasSyslogSocket()
{
    // Checked only on the first call, so a socket that appears or disappears later does not change
    // where lines go.
    static const bool present = ::access("/dev/log", W_OK) == 0;
    return present;
}

}  // namespace

void SystemLog::write(const QString& line)
{
    const QByteArray bytes = line.toUtf8();
    if (hasSyslogSocket()) {
        static std::once_flag opened;
        std::call_once(opened, [] { ::openlog("HarmovaUI", LOG_PID, LOG_USER); });
        ::syslog(LOG_NOTICE, "%s", bytes.constData());
        return;
    }
    std::fprintf(stderr, "%s\n", bytes.constData());
    std::fflush(stderr);
}
