#include "StandardStreams.h"

#ifndef _WIN32
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

#ifdef _WIN32

unsigned ReserveClosedStandardStreams() {
    return 0;
}

void ReportBrokenPipes() {}

#else

unsigned ReserveClosedStandardStreams() {
    unsigned missing = 0;
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1)
            continue;
        missing |= 1u << fd;
        // The lowest free number is fd itself, since the lower ones are open by now.
        const int stand = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (stand >= 0 && stand != fd)
            ::close(stand);
    }
    return missing;
}

void ReportBrokenPipes() {
    std::signal(SIGPIPE, SIG_IGN);
}

#endif
