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

    // Server mode, before the channels start: names the connection, takes the
    // lock of its sockets and makes both listen, so that sockets which cannot
    // be made are known before anything else is done, and the peer may
    // connect as soon as this returns. 0, or why not: EADDRINUSE when another
    // living process holds that name, else the errno of the lock file or
    // socket that could not be made. Then nothing is kept, and another name
    // may be tried. The channels start on what the last call made: they open
    // nothing themselves, and report OnOpenFailed when it failed.
    int Listen(const std::string& serverName);
    const std::string& Name() const { return name; }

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
    // channels). 0, or why not (SocketOwnerLock::Take).
    int HoldServerSockets();
    static std::string OwnerLockPath(const std::string& name);
    // Why the runtime folder cannot be used (never 0).
    static int RuntimeFolderError();

    std::string name;  // fixed once a channel has started
    // Declared before the channels, so it goes after they removed their sockets.
    SocketOwnerLock ownerLock;
    std::mutex ownerMutex;
    bool ownerAsked = false;  // under ownerMutex, with ownerProblem
    int ownerProblem = 0;
    bool listened = false;  // Listen made (or failed to make) the server sockets
    PipeChannel reading;
    PipeChannel writing;
    std::atomic<bool> suppress{false};
    std::atomic<bool> closing{false};
};

}  // namespace kv
