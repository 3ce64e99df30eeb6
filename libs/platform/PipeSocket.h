#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace kv {

// The Linux stand-in for a named pipe: a Unix-domain stream socket in the
// user's own runtime folder. Every descriptor made here is close-on-exec.
// Blocking waits poll the socket together with a wake descriptor (an eventfd)
// so that another thread can end them.
class PipeSocket {
public:
    // The per-user folder that holds the sockets ($XDG_RUNTIME_DIR/kelvane,
    // else /tmp/kelvane-<uid>), created 0700 when missing. Empty when the
    // folder cannot be made or is not safe (not ours, a link, open to others).
    static std::string RuntimeFolder();
    // Why RuntimeFolder() gives none: the folder it would use, and errno's
    // reason (the folder could not be made, ENOTDIR for something else there,
    // ELOOP for a link, EPERM for a folder of another user, EACCES for one open
    // to others). 0 when the folder is usable.
    static int RuntimeFolderProblem(std::string& folder);
    // Whether a socket can be made at path: the system limits its length.
    static bool FitsAddress(const std::string& path);

    // Binds a listening socket at path (a stale socket file is replaced) with
    // a backlog of 1. -1 on failure, errno set.
    static int Listen(const std::string& path);

    // Waits for one peer on listenFd until wakeFd becomes readable. Peers of
    // another user are turned away and the wait goes on. The peer's descriptor,
    // or -1 when woken or on failure.
    static int Accept(int listenFd, int wakeFd);

    // Connects to a listening socket at path. -1 on failure, errno set.
    static int Connect(const std::string& path);

    // Reads exactly n bytes, looping over short reads, until wakeFd becomes
    // readable. False on end of stream, an error or a wake-up.
    static bool ReadExact(int fd, int wakeFd, void* buffer, size_t n);

    // Writes all n bytes without raising SIGPIPE. False on any failure.
    static bool WriteExact(int fd, const void* data, size_t n);

    // Writes all n bytes without raising SIGPIPE, waiting at most timeoutMs in
    // all for room in the socket. False on a failure or when the time is up.
    static bool WriteWithin(int fd, const void* data, size_t n, int timeoutMs);

    // True when the peer of a connected socket runs as our effective user.
    static bool PeerIsSameUser(int fd);
    // Ends both directions of a connected socket: a read blocked on it, here or
    // in the peer, sees the end of the stream. The descriptor stays open.
    static void Shutdown(int fd);
    // Closes a socket's descriptor.
    static void Close(int fd);
    // Removes the socket file a listening socket was bound at, so no further
    // peer can find it.
    static void RemoveFile(const std::string& path);

    // The names of the socket files in folder (never a link or another kind
    // of file).
    static std::vector<std::string> SocketNames(const std::string& folder);
};

}  // namespace kv
