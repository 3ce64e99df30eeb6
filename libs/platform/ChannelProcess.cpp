/*
 * Runs a helper program whose standard input and output are one end of a Unix stream socket pair,
 * this object keeping the other end in channel. Start spawns the helper through ChildProcess and
 * closes the parent's copy of the helper's end. Send, Receive and ReceiveWithin then move bytes
 * over channel. End or EndAfterClose stop and reap the helper before the channel is closed.
 */
#include "libs/platform/ChannelProcess.h"

#include <algorithm>

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "libs/platform/FileDescriptor.h"
#include "libs/platform/PipeSocket.h"

namespace kv {

ChannelProcess::~ChannelProcess() {
    End();
}

int ChannelProcess::Start(const std::string& program, const std::vector<std::string>& arguments) {
    // A second Start while the channel is open is refused.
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

int64_t ChannelProcess::ReceiveWithin(void* buffer, size_t size, std::chrono::milliseconds timeout) {
    using Clock = std::chrono::steady_clock;
    // The deadline is fixed once, so a poll cut short by a signal resumes with only the time left:
    // a 250 ms timeout interrupted after 100 ms waits about 150 ms more.
    const Clock::time_point deadline = Clock::now() + timeout;
    pollfd readable{channel, POLLIN, 0};
    for (;;) {
        // Rounding up keeps a remainder under a millisecond from becoming a zero-timeout poll, and
        // clamping turns a passed deadline into 0 and keeps a huge timeout within poll's int.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        const int ready = poll(&readable, 1, static_cast<int>(std::clamp<int64_t>(left.count(), 0, INT32_MAX)));
        if (ready > 0)
            return Receive(buffer, size);  // bytes, the end or an error: none of them blocks
        if (ready == 0)
            return kTimedOut;
        if (errno != EINTR)
            return -1;
    }
}

void ChannelProcess::Interrupt() {
    // shutdown leaves the descriptor open until CloseChannel, so another thread's Send or Receive
    // still uses the same descriptor and only sees the end.
    if (channel >= 0)
        shutdown(channel, SHUT_RDWR);
}

void ChannelProcess::End() {
    if (child.Started()) {
        child.Terminate(-1);  // nothing happens when it has ended already
        child.Wait();
    }
    CloseChannel();
}

std::optional<ChildEnding> ChannelProcess::EndAfterClose(std::chrono::milliseconds grace) {
    std::optional<ChildEnding> ending;
    if (child.Started()) {
        const bool exited = child.WaitFor(grace);
        if (!exited)
            child.Terminate(-1);
        // The Reap result of a helper that had to be killed after grace is discarded, so only an
        // ending the helper reached by itself is returned.
        ending = child.Reap();
        if (!exited)
            ending.reset();
    }
    CloseChannel();
    return ending;
}

void ChannelProcess::CloseChannel() {
    if (channel >= 0)
        CloseDescriptor(channel);
    // Resetting to -1 makes a second End or EndAfterClose, such as the destructor's, leave the
    // channel alone.
    channel = -1;
}

}  // namespace kv
