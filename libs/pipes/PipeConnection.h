#pragma once
#include <atomic>
#include <cstdint>
#include <span>
#include <string>

#include "libs/pipes/PipeChannel.h"
#include "libs/text/ByteBuffer.h"

namespace kv {

// A two-way connection of length-prefixed frames over two channels, one per
// direction. Server mode creates the sockets and waits for the peer; client
// mode connects to the peer's. Notifications run on the thread that causes
// them (a channel thread, or a writer); receivers re-post UI work themselves.
class PipeConnection {
public:
    PipeConnection(const std::string& name, bool server);
    virtual ~PipeConnection();
    PipeConnection(const PipeConnection&) = delete;
    PipeConnection& operator=(const PipeConnection&) = delete;

    PipeChannel& ReadingChannel() { return reading; }
    PipeChannel& WritingChannel() { return writing; }

    // Stops both channels and reports OnDisconnected once, unless closing.
    // May be called from inside OnMessage.
    void Close();

    bool BothHoldHandles() const { return reading.HoldsHandle() && writing.HoldsHandle(); }

protected:
    virtual void OnConnected() = 0;
    virtual void OnDisconnected() = 0;
    // One received message: the buffer holds exactly the frame's payload,
    // its position at 0.
    virtual void OnMessage(ByteBuffer& message) = 0;
    // A socket could not be created or reached. By default later disconnect
    // notifications are silenced until Close.
    virtual void OnOpenFailed();

    // Ends both channels without notifications and joins their threads.
    // Derived classes call it first in their destructors, so that no
    // notification reaches a half-destroyed object. Idempotent.
    void Shutdown();

private:
    friend class PipeChannel;

    PipeChannel reading;
    PipeChannel writing;
    std::atomic<bool> suppress{false};
    std::atomic<bool> closing{false};
};

}  // namespace kv
