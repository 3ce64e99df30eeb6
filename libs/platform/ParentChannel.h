#pragma once
#include <cstddef>
#include <cstdint>

namespace kv {

// The helper's side of a ChannelProcess: its standard input and output are
// one socket to the process that started it.
class ParentChannel {
public:
    // Call first: a parent that has gone makes a Send fail instead of ending
    // the helper by SIGPIPE, and the session's signals are left to the
    // parent, whose closing the channel ends the helper.
    static void Prepare();
    // Sends all the bytes; false when the parent is gone or has closed.
    static bool Send(const void* bytes, size_t size);
    // Blocks until some bytes come: their count, 0 when the parent has
    // closed, -1 on an error.
    static int64_t Receive(void* buffer, size_t size);
    // The descriptor that turns readable when the parent sends or closes,
    // for a wait on other descriptors too.
    static int ReadableDescriptor() { return 0; }
};

}  // namespace kv
