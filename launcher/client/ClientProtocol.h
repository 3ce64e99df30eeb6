#pragma once
#include <cstdint>
#include <span>

#include "launcher/client/LauncherConnection.h"

namespace kv {

class ClientHandshake;
class ClientLinkRecord;
class ClientMoveMessages;
class ClientQuitFlow;
class ClientWindowMessages;
class LauncherStatus;
class RunningClient;

// Each received message on the UI thread: its header is read in the framing
// of the moment, the first message goes to the handshake, and every later one
// by its id to the piece that answers it. The client's facts (its progress,
// problems, confirmation period, window) are kept in the record here.
class ClientProtocol {
public:
    // The link's pieces a message may go to.
    struct Pieces {
        LauncherConnection& connection;
        ClientLinkRecord& record;
        ClientHandshake& handshake;
        ClientQuitFlow& quit;
        ClientMoveMessages& moves;
        ClientWindowMessages& windowMessages;
    };
    struct Services {
        LauncherStatus& window;  // hidden once the client's window is up; the progress
        RunningClient& client;   // the kill timer the client stops and restarts
    };

    ClientProtocol(const Pieces& pieces, const Services& services);

    // Handles one message as the UI thread does; public for tests and fuzzing.
    void HandleMessage(std::span<const uint8_t> message);

private:
    void Handshake(const LauncherConnection::Header& header, ByteBuffer& message);
    void Dispatch(MessageId id, ByteBuffer& message);
    void OnWindowUp();
    void OnProgress(ByteBuffer& message);
    void OnProblem(ByteBuffer& message);

    const Pieces pieces;
    const Services services;
};

}  // namespace kv
