#pragma once
#include <cstddef>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "libs/platform/ChildProcess.h"

namespace kv {

// A helper program that talks with this process over a socket pair: its end
// is the helper's standard input and output (see ParentChannel for that
// side). The helper is ours to end: the destructor kills one still running.
class ChannelProcess {
public:
    ChannelProcess() = default;
    ~ChannelProcess();
    ChannelProcess(const ChannelProcess&) = delete;
    ChannelProcess& operator=(const ChannelProcess&) = delete;

    // 0 on success, else the errno of the failure.
    int Start(const std::string& program, const std::vector<std::string>& arguments);

    // Sends all the bytes; false when the helper is gone or Interrupt came.
    bool Send(const void* bytes, size_t size);
    // Blocks until some bytes come: their count, 0 once the helper has closed
    // its end (or after Interrupt), -1 on an error.
    int64_t Receive(void* buffer, size_t size);
    // As Receive, but gives kTimedOut when no byte has come within timeout.
    static constexpr int64_t kTimedOut = -2;
    int64_t ReceiveWithin(void* buffer, size_t size, std::chrono::milliseconds timeout);

    // From any thread, while the channel is open: a Receive waiting now and
    // every later Send and Receive end at once, and the helper sees its
    // channel closed.
    void Interrupt();

    // Kills the helper if it still runs, reaps it and closes the channel.
    void End();
    // Once the helper has closed its channel unasked: the end of the channel
    // comes first and the helper's exit a moment later, so it is given up to
    // grace to exit before it is ended. Reaps it and closes the channel. How
    // it ended; nothing when it was still running after grace (or none ran).
    std::optional<ChildEnding> EndAfterClose(std::chrono::milliseconds grace);

private:
    void CloseChannel();

    ChildProcess child;
    int channel = -1;
};

}  // namespace kv
