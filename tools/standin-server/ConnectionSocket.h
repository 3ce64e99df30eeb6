#pragma once

namespace kv {

// The server library does not hand its handlers the connection's socket, but a
// stand-in must be able to drop a connection or see that the peer has gone:
// the socket is found by its two port numbers among the process's descriptors.
int FindConnectionSocket(int localPort, int remotePort);  // -1 when not found
bool PeerHasLeft(int socket);
// Shuts the connection down in both directions; the library closes it later.
void DropConnection(int socket);

}  // namespace kv
