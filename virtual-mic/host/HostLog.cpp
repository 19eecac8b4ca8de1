#include "HostLog.h"

#include <syslog.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool gToStandardError = false;

void write(const char* format, va_list args)
{
    const std::string tagged = std::string("[LudwellVirtualMicHost] ") + format;
    vsyslog(LOG_NOTICE, tagged.c_str(), args);
}

}  // namespace

void HostLog::open()
{
    // LOG_PERROR copies each line to standard error; with no socket that copy is all there is.
    gToStandardError = access("/dev/log", W_OK) != 0;
    openlog("LudwellVirtualMicHost", LOG_PID | (gToStandardError ? LOG_PERROR : 0), LOG_USER);
}

void HostLog::line(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    write(format, args);
    va_end(args);
}

void HostLog::fatal(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    write(format, args);
    va_end(args);
    // Under systemd, standard error is the journal already (JOURNAL_STREAM says so).
    if (!gToStandardError && std::getenv("JOURNAL_STREAM") == nullptr) {
        std::fputs("[LudwellVirtualMicHost] ", stderr);
        std::vfprintf(stderr, format, copy);
        std::fputc('\n', stderr);
    }
    va_end(copy);
}
