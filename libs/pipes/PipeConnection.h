#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "libs/pipes/PipeChannel.h"
#include "libs/platform/SocketOwnerLock.h"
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

    // The names of the server connections that have socket files or an
    // owner's lock file in the runtime folder.
    static std::vector<std::string> ServerNamesInFolder();
    // The files a server connection name keeps in the runtime folder: its two
    // sockets, then its owner's lock file.
    static std::vector<std::string> ServerFiles(const std::string& name);
    // Removes the socket files of the server connection name, and then its
    // lock file, when the process that made them is gone: it no longer holds
    // their lock. How many socket files went.
    static size_t RemoveAbandonedServer(const std::string& name);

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

    // A server channel, before it listens: the connection holds the lock that
    // tells other processes its sockets are in use (taken once for both
    // channels). False when another living process holds it.
    bool HoldServerSockets();
    static std::string OwnerLockPath(const std::string& name);

    const std::string name;
    // Declared before the channels, so it goes after they removed their sockets.
    SocketOwnerLock ownerLock;
    std::mutex ownerMutex;
    bool ownerAsked = false;  // under ownerMutex, with ownerHeld
    bool ownerHeld = false;
    PipeChannel reading;
    PipeChannel writing;
    std::atomic<bool> suppress{false};
    std::atomic<bool> closing{false};
};

}  // namespace kv
