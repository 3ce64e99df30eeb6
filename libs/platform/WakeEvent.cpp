/*
 * Signal adds 1 to the eventfd's counter and nothing here ever reads it, so Wait's poll finds it
 * readable from then on.
 */
#include "libs/platform/WakeEvent.h"

#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace kv {

// If eventfd fails, fd is -1: Signal then does nothing, and poll ignores the descriptor, so Wait
// only times out.
WakeEvent::WakeEvent() : fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

WakeEvent::~WakeEvent() {
    if (fd >= 0)
        close(fd);
}

void WakeEvent::Signal() {
    const uint64_t one = 1;
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t r = write(fd, &one, sizeof one);
    }
}

bool WakeEvent::Wait(int milliseconds) const {
    pollfd wait = {fd, POLLIN, 0};
    return poll(&wait, 1, milliseconds) == 1;
}

}  // namespace kv
