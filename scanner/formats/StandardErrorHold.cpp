#include "formats/StandardErrorHold.h"

#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

StandardErrorHold::StandardErrorHold()
{
    // Whatever is already buffered is ours (or was meant to be seen): let it out first.
    std::cerr.flush();
    std::fflush(stderr);

    const int sink = ::open("/dev/null", O_WRONLY | O_CLOEXEC);

    if (sink < 0)
        return;

    savedDescriptor = ::fcntl(2, F_DUPFD_CLOEXEC, 3);

    if (savedDescriptor >= 0 && ::dup2(sink, 2) < 0) {
        ::close(savedDescriptor);
        savedDescriptor = -1;
    }

    ::close(sink);
}

StandardErrorHold::~StandardErrorHold()
{
    release();
}

void StandardErrorHold::release()
{
    if (savedDescriptor < 0)
        return;

    std::cerr.flush();
    std::fflush(stderr);
    ::dup2(savedDescriptor, 2);
    ::close(savedDescriptor);
    savedDescriptor = -1;
}
