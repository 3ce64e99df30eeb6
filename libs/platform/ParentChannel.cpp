#include "libs/platform/ParentChannel.h"

#include <cerrno>
#include <csignal>

#include "libs/platform/FileDescriptor.h"

namespace kv {

void ParentChannel::Prepare() {
    std::signal(SIGPIPE, SIG_IGN);
    // A helper lives as long as its channel: the end of a session (or a
    // Ctrl-C in the launcher's terminal) is the launcher's to handle, and its
    // closing the channel ends the helper.
    std::signal(SIGTERM, SIG_IGN);
    std::signal(SIGINT, SIG_IGN);
    std::signal(SIGHUP, SIG_IGN);
}

bool ParentChannel::Send(const void* bytes, size_t size) {
    // A plain write: a helper started on a pipe in a test works the same.
    return WriteAllBytes(1, bytes, size);
}

int64_t ParentChannel::Receive(void* buffer, size_t size) {
    return ReadSomeBytes(0, buffer, size);
}

}  // namespace kv
