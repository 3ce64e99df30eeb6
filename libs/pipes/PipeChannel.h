#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "libs/platform/WakeEvent.h"
#include "libs/text/ByteBuffer.h"

namespace kv {

class PipeConnection;

// One direction of a PipeConnection, with its own thread. The server side
// listens on a socket in the user's runtime folder and takes one peer; the
// client side connects to the peer's socket. "_i" carries client-to-server
// frames, "_o" server-to-client frames.
class PipeChannel {
public:
    // Frames carry a 16-bit length: no message may be longer.
    static constexpr size_t kMaxMessage = 65535;
    // Longest wait of a write, for room in a peer's socket or for a peer to
    // take its second socket; then the channel counts as broken. Writers are
    // the UI thread among others, which must not hang on a stuck client.
    static constexpr int kWriteTimeoutMs = 1000;

    // The channel's name is its owner's.
    PipeChannel(PipeConnection& owner, bool server, bool writer);
    virtual ~PipeChannel();
    PipeChannel(const PipeChannel&) = delete;
    PipeChannel& operator=(const PipeChannel&) = delete;

    // Opens the channel's socket (a server listens at once, so the peer may
    // connect as soon as Start returns; one whose connection listened already
    // takes what that made) and starts its thread. Once only.
    void Start();

    // Sends message as one frame on the caller's thread. False, with no
    // notification, when a socket is missing or the message is too long;
    // false after reporting the failure when the write fails.
    bool Write(std::span<const uint8_t> message);
    // The first position bytes of the buffer, as above.
    bool Write(const ByteBuffer& message) {
        return Write(std::span<const uint8_t>(message.Data(), message.Position()));
    }

    // Releases the socket, which ends a blocked wait or read. requested true
    // is silent; false reports the end as a failure would.
    void Stop(bool requested);

    bool HoldsHandle() const { return holdsHandle.load(); }
    bool IsStopped() const { return stop.load(); }

    // The socket path of this channel, by mode and direction.
    std::string PipePath() const;
    // The same for a connection name seen from the server's side.
    static std::string PipePath(const std::string& name, bool clientToServer);

private:
    friend class PipeConnection;

    // Server: binds and listens at the channel's socket. 0, or errno.
    int Listen();
    // Server: closes a listener no thread waits on, and removes its socket file.
    void CloseListener();
    void ThreadBody();
    void AfterOpen(const std::atomic<bool>& living);
    void ReadLoop(const std::atomic<bool>& living);
    bool ReadFrame(ByteBuffer& payload);
    void Fail();
    bool Release();  // true when the channel held its socket until now
    void NotifyEnded();
    void Join();
    bool WaitForPeer();
    PipeChannel& Other() const;

    PipeConnection& owner;
    const bool server;
    const bool writer;
    std::thread thread;
    // Cleared by the destructor; the channel's thread holds a share.
    const std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);
    std::atomic<bool> stop{false};
    std::atomic<bool> holdsHandle{false};
    std::atomic<int> fd{-1};  // the connected socket; closed only by the destructor
    std::string socketPath;   // fixed by Start
    int listenFd = -1;        // server: the listener until a peer is taken
    std::atomic<bool> openFailed{false};
    WakeEvent wake;
    std::mutex writeMutex;   // keeps frames of concurrent writers whole
    std::mutex acceptMutex;  // with accepted: a server's peer has been taken
    std::condition_variable accepted;
};

}  // namespace kv
