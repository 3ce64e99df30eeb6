/*
 * Finds a TCP connection's socket by scanning the process's open descriptors for one whose local
 * and remote ports match, then tests or shuts down that connection.
 */
#include "tools/standin-server/ConnectionSocket.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstdlib>

namespace kv {

namespace {

// Returns -1 for families other than IPv4 and IPv6, which matches no real port.
int PortOf(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return -1;
}

bool HasPorts(int fd, int localPort, int remotePort) {
    // getsockname fails on anything but a socket.
    sockaddr_storage local{}, remote{};
    socklen_t localLength = sizeof local, remoteLength = sizeof remote;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0 ||
        getpeername(fd, reinterpret_cast<sockaddr*>(&remote), &remoteLength) != 0)
        return false;
    return PortOf(local) == localPort && PortOf(remote) == remotePort;
}

}  // namespace

int FindConnectionSocket(int localPort, int remotePort) {
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return -1;
    int found = -1;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        int fd = std::atoi(entry->d_name);
        // The directory's own descriptor is skipped; the first descriptor with both ports wins.
        if (fd != dirfd(dir) && HasPorts(fd, localPort, remotePort)) {
            found = fd;
            break;
        }
    }
    closedir(dir);
    return found;
}

bool PeerHasLeft(int socket) {
    // With a zero timeout, POLLRDHUP reports the peer shutting its writing side without reading
    // any data; a failed poll counts as gone.
    pollfd entry{socket, POLLRDHUP, 0};
    if (poll(&entry, 1, 0) < 0)
        return true;
    return (entry.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void DropConnection(int socket) {
    // shutdown leaves the descriptor open, so its number is not freed for reuse before the library
    // closes it.
    shutdown(socket, SHUT_RDWR);
}

}  // namespace kv
