/*
 * Local stream sockets between processes of one user, kept in a private runtime folder.
 * RuntimeFolderProblem creates and checks the folder, Listen binds a socket file in it, and Accept
 * hands back only peers of the same effective user. Connect reaches a listener by its path. Reads
 * can be cut short by a wake descriptor: WaitReady polls both descriptors, and a ready wake
 * descriptor ends the wait as a failure. Writes use MSG_NOSIGNAL so a gone peer gives an error
 * rather than SIGPIPE, and WriteWithin bounds a whole write by one deadline.
 */
#include "libs/platform/PipeSocket.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace kv {

namespace {

// 0 when the folder is ours alone, else the reason as an errno value.
int FolderProblem(const std::string& folder) {
    struct stat st {};
    // lstat makes a link in the folder's place count as ELOOP instead of being followed.
    if (lstat(folder.c_str(), &st) != 0)
        return errno;
    if (S_ISLNK(st.st_mode))
        return ELOOP;
    if (!S_ISDIR(st.st_mode))
        return ENOTDIR;
    // The folder must belong to the effective user and grant no bits to group or others: 0700
    // passes, 0750 gives EACCES.
    if (st.st_uid != geteuid())
        return EPERM;
    return (st.st_mode & 077) == 0 ? 0 : EACCES;
}

std::string RuntimeFolderPath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // XDG_RUNTIME_DIR counts only when it is absolute; otherwise a per-user folder in /tmp is
    // used, such as "/tmp/kelvane-1000" for user 1000.
    return runtime && runtime[0] == '/' ? std::string(runtime) + "/kelvane"
                                        : "/tmp/kelvane-" + std::to_string(geteuid());
}

bool FillAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // sun_path needs room for the terminating NUL, so a path of sizeof sun_path bytes or more
    // fails; an empty path fails the same way.
    if (path.empty() || !PipeSocket::FitsAddress(path)) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Waits until fd is ready for events or wakeFd is readable. True only for fd.
bool WaitReady(int fd, int wakeFd, short events) {
    pollfd fds[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
    // A negative wakeFd means only fd is polled.
    const nfds_t count = wakeFd >= 0 ? 2 : 1;
    for (;;) {
        // There is no timeout: the wait lasts until one of the descriptors reports.
        const int r = poll(fds, count, -1);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // The wake descriptor is checked first, so when both are ready the wait ends as a failure.
        if (count == 2 && fds[1].revents != 0)
            return false;
        // Any revents counts, POLLHUP and POLLERR included, so the caller's next call then reports
        // the end or the error.
        if (fds[0].revents != 0)
            return true;
    }
}

}  // namespace

std::string PipeSocket::RuntimeFolder() {
    std::string folder;
    // An unusable folder gives the empty string.
    return RuntimeFolderProblem(folder) == 0 ? folder : std::string();
}

int PipeSocket::RuntimeFolderProblem(std::string& folder) {
    folder = RuntimeFolderPath();
    // An existing folder is accepted here; FolderProblem then decides whether it may be used.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return errno;
    return FolderProblem(folder);
}

bool PipeSocket::FitsAddress(const std::string& path) {
    return path.size() < sizeof sockaddr_un::sun_path;
}

int PipeSocket::Listen(const std::string& path) {
    sockaddr_un address;
    if (!FillAddress(path, address))
        return -1;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // A socket file left by an earlier process of the same id is ours to replace.
    struct stat st {};
    // Only a socket file is removed; any other file at the path stays, and bind then fails on it.
    if (lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
        unlink(path.c_str());
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 1) != 0) {
        // errno is saved over the close, so the caller sees why bind or listen failed.
        const int saved = errno;
        close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

int PipeSocket::Accept(int listenFd, int wakeFd) {
    for (;;) {
        if (!WaitReady(listenFd, wakeFd, POLLIN))
            return -1;
        const int peer = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0) {
            // Transient failures go back to the wait; ECONNABORTED means a peer left before it was
            // taken.
            if (errno == EINTR || errno == EAGAIN || errno == ECONNABORTED)
                continue;
            return -1;
        }
        if (PeerIsSameUser(peer))
            return peer;
        // A peer of another user is closed and the wait goes on, so Accept returns only a
        // same-user peer or -1.
        close(peer);
    }
}

int PipeSocket::Connect(const std::string& path) {
    sockaddr_un address;
    if (!FillAddress(path, address))
        return -1;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        const int saved = errno;
        close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

bool PipeSocket::ReadExact(int fd, int wakeFd, void* buffer, size_t n) {
    auto* at = static_cast<unsigned char*>(buffer);
    while (n > 0) {
        if (!WaitReady(fd, wakeFd, POLLIN))
            return false;
        const ssize_t got = recv(fd, at, n, 0);
        // recv returning 0 means the peer closed before n bytes came, and that fails just like an
        // error.
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            return false;
        at += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

bool PipeSocket::WriteExact(int fd, const void* data, size_t n) {
    const auto* at = static_cast<const unsigned char*>(data);
    while (n > 0) {
        // This send blocks for as long as the peer does not read.
        const ssize_t sent = send(fd, at, n, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        at += sent;
        n -= static_cast<size_t>(sent);
    }
    return true;
}

bool PipeSocket::WriteWithin(int fd, const void* data, size_t n, int timeoutMs) {
    const auto* at = static_cast<const unsigned char*>(data);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (n > 0) {
        // MSG_DONTWAIT keeps any single send from blocking past the deadline; a full buffer gives
        // EAGAIN, which leads to a poll for room.
        const ssize_t sent = send(fd, at, n, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            at += sent;
            n -= static_cast<size_t>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            return false;
        // The time left is truncated to whole milliseconds, so with 0.7 ms left the write gives
        // up.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{fd, POLLOUT, 0};
        // A poll timeout or EINTR leads to another send attempt, and the deadline is checked again
        // after it.
        if (poll(&p, 1, static_cast<int>(left.count())) < 0 && errno != EINTR)
            return false;
    }
    return true;
}

bool PipeSocket::PeerIsSameUser(int fd) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == geteuid();
}

void PipeSocket::Shutdown(int fd) {
    // Ends both directions of the connection while the descriptor stays open for a later Close.
    shutdown(fd, SHUT_RDWR);
}

void PipeSocket::Close(int fd) {
    close(fd);
}

void PipeSocket::RemoveFile(const std::string& path) {
    unlink(path.c_str());
}

std::vector<std::string> PipeSocket::SocketNames(const std::string& folder) {
    std::vector<std::string> names;
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr)
        return names;
    while (const dirent* entry = readdir(listing)) {
        struct stat st {};
        // Entries are looked at without following links, and only sockets are kept, so "." and
        // ".." never appear.
        if (fstatat(dirfd(listing), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISSOCK(st.st_mode))
            names.emplace_back(entry->d_name);
    }
    closedir(listing);
    return names;
}

}  // namespace kv
