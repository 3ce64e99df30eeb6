#include "libs/platform/ChannelProcess.h"

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

#include "libs/platform/FileDescriptor.h"
#include "libs/platform/PipeSocket.h"

namespace kv {

ChannelProcess::~ChannelProcess() {
    End();
}

int ChannelProcess::Start(const std::string& program, const std::vector<std::string>& arguments) {
    if (channel >= 0)
        return EBUSY;
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return errno;
    const int result = child.StartWithChannel(program, arguments, ends[1]);
    CloseDescriptor(ends[1]);  // the helper's alone now: its exit ends the channel
    if (result != 0) {
        CloseDescriptor(ends[0]);
        return result;
    }
    channel = ends[0];
    return 0;
}

bool ChannelProcess::Send(const void* bytes, size_t size) {
    return PipeSocket::WriteExact(channel, bytes, size);
}

int64_t ChannelProcess::Receive(void* buffer, size_t size) {
    return ReadSomeBytes(channel, buffer, size);
}

void ChannelProcess::Interrupt() {
    if (channel >= 0)
        shutdown(channel, SHUT_RDWR);
}

void ChannelProcess::End() {
    if (child.Started()) {
        child.Terminate(-1);  // nothing happens when it has ended already
        child.Wait();
    }
    if (channel >= 0)
        CloseDescriptor(channel);
    channel = -1;
}

}  // namespace kv
