#include "libs/pipes/PipeChannel.h"

#include <cerrno>
#include <chrono>

#include "libs/pipes/PipeConnection.h"
#include "libs/platform/PipeSocket.h"
#include "libs/platform/AlternateSignalStack.h"

namespace kv {

PipeChannel::PipeChannel(PipeConnection& owner, bool server, bool writer)
    : owner(owner), server(server), writer(writer) {}

PipeChannel::~PipeChannel() {
    *alive = false;  // a thread detached by Join leaves without touching the channel
    Join();
    CloseListener();
    const int socket = fd.exchange(-1);
    if (socket >= 0)
        PipeSocket::Close(socket);
}

std::string PipeChannel::PipePath(const std::string& name, bool clientToServer) {
    const std::string folder = PipeSocket::RuntimeFolder();
    if (folder.empty())
        return {};
    return folder + "/" + name + (clientToServer ? "_i" : "_o");
}

std::string PipeChannel::PipePath() const {
    // The server reads what the client writes on "_i", and the other way round.
    const bool clientToServer = server ? !writer : writer;
    return PipePath(owner.name, clientToServer);
}

int PipeChannel::Listen() {
    socketPath = PipePath();
    if (socketPath.empty())
        return PipeConnection::RuntimeFolderError();
    if (const int problem = owner.HoldServerSockets(); problem != 0)
        return problem;
    listenFd = PipeSocket::Listen(socketPath);
    if (listenFd >= 0)
        return 0;
    // A stale socket file is replaced: what keeps the name is something else
    // standing there, never another living server (its lock would be held).
    return errno == EADDRINUSE ? EEXIST : errno;
}

void PipeChannel::CloseListener() {
    if (listenFd < 0)
        return;
    PipeSocket::Close(listenFd);
    listenFd = -1;
    PipeSocket::RemoveFile(socketPath);
}

void PipeChannel::Start() {
    if (server) {
        if (!owner.listened)
            Listen();  // a failure is told by OnOpenFailed, from the thread
        openFailed = listenFd < 0;
    } else {
        socketPath = PipePath();
        const std::string& path = socketPath;
        const int socket = path.empty() ? -1 : PipeSocket::Connect(path);
        fd = socket;
        openFailed = socket < 0;
        if (openFailed)
            stop = true;
    }
    holdsHandle = !openFailed;
    thread = std::thread(&PipeChannel::ThreadBody, this);
}

void PipeChannel::ThreadBody() {
    AlternateSignalStack crashStack;
    // The owner may be destroyed from inside one of its notifications on this
    // thread: after each one, the thread touches nothing of the channel
    // unless it still lives.
    const std::shared_ptr<const std::atomic<bool>> living = alive;
    if (openFailed) {
        if (!owner.closing)
            owner.OnOpenFailed();
        return;
    }
    if (server) {
        const int peer = PipeSocket::Accept(listenFd, wake.Descriptor());
        PipeSocket::Close(listenFd);
        listenFd = -1;
        PipeSocket::RemoveFile(socketPath);  // no second peer can find it now
        if (peer < 0)
            return;  // stopped, or the wait failed: nothing to report
        {
            std::lock_guard lock(acceptMutex);
            fd = peer;
        }
        accepted.notify_all();
        if (!holdsHandle)
            PipeSocket::Shutdown(peer);  // stopped meanwhile
    }
    AfterOpen(*living);
}

void PipeChannel::AfterOpen(const std::atomic<bool>& living) {
    if (!stop && !owner.closing && owner.BothHoldHandles())
        owner.OnConnected();
    if (!living || writer)
        return;  // frames go out on the writers' own threads
    ReadLoop(living);
    if (living)
        NotifyEnded();
}

void PipeChannel::ReadLoop(const std::atomic<bool>& living) {
    while (living && !stop) {
        ByteBuffer payload;
        if (!ReadFrame(payload))
            break;
        if (payload.Size() == 0) {
            // An empty frame carries nothing; pause as the peer expects, but
            // wake at once when stopped.
            wake.Wait(100);
            continue;
        }
        if (!stop && !owner.closing)
            owner.OnMessage(payload);
    }
}

bool PipeChannel::ReadFrame(ByteBuffer& payload) {
    uint8_t header[2];
    if (!PipeSocket::ReadExact(fd, wake.Descriptor(), header, 2)) {
        if (!stop)
            Fail();
        return false;
    }
    if (stop)
        return false;
    const size_t length = header[0] | (header[1] << 8);
    if (length > 0)
        payload.Reserve(length);
    payload.SetPosition(0);
    if (length > 0 && !PipeSocket::ReadExact(fd, wake.Descriptor(), payload.Data(), length)) {
        if (!stop)
            Fail();
        return false;
    }
    return true;
}

bool PipeChannel::Write(std::span<const uint8_t> message) {
    if (message.size() > kMaxMessage)
        return false;
    if (!holdsHandle || !Other().HoldsHandle() || !WaitForPeer())
        return false;
    std::vector<uint8_t> block(message.size() + 2);
    block[0] = static_cast<uint8_t>(message.size() & 0xff);
    block[1] = static_cast<uint8_t>(message.size() >> 8);
    std::copy(message.begin(), message.end(), block.begin() + 2);
    bool written;
    {
        std::lock_guard lock(writeMutex);
        written = PipeSocket::WriteWithin(fd, block.data(), block.size(), kWriteTimeoutMs);
    }
    if (!written)
        Fail();
    return written;
}

bool PipeChannel::WaitForPeer() {
    if (fd >= 0)
        return true;
    // The client opens the two sockets one after the other: once it is on the
    // other one, this one's peer is a moment away. With no client at all, a
    // write fails at once.
    if (!server || Other().fd < 0)
        return false;
    bool arrived;
    {
        std::unique_lock lock(acceptMutex);
        accepted.wait_for(lock, std::chrono::milliseconds(kWriteTimeoutMs), [&] { return fd >= 0 || !holdsHandle; });
        arrived = fd >= 0 && holdsHandle;
    }
    // A peer that took one socket and not the other in all that time never
    // will: the link counts as broken, so no later write waits again.
    if (!arrived)
        Fail();
    return arrived;
}

bool PipeChannel::Release() {
    if (!holdsHandle.exchange(false))
        return false;
    const int socket = fd.load();
    if (socket >= 0)
        PipeSocket::Shutdown(socket);
    wake.Signal();
    {
        std::lock_guard lock(acceptMutex);  // a writer waiting for the peer gives up
    }
    accepted.notify_all();
    return true;
}

void PipeChannel::Fail() {
    if (!Release())
        return;  // already released by a stop: not a failure
    NotifyEnded();
}

void PipeChannel::Stop(bool requested) {
    stop = requested;
    const bool held = Release();
    wake.Signal();
    if (held && !requested)
        NotifyEnded();
}

void PipeChannel::NotifyEnded() {
    if (stop)
        return;
    if (owner.closing || owner.suppress)
        return;
    if (Other().IsStopped()) {
        stop = true;
        Release();
    }
    owner.OnDisconnected();
}

PipeChannel& PipeChannel::Other() const {
    return writer ? owner.reading : owner.writing;
}

void PipeChannel::Join() {
    if (!thread.joinable())
        return;
    if (thread.get_id() == std::this_thread::get_id())
        thread.detach();  // the owner is torn down from a notification of this very thread
    else
        thread.join();
}

}  // namespace kv
