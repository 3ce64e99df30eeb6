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
    // The launcher's main loop has ended and it waits for the client: from
    // here on only what needs no window and starts nothing is answered (the
    // handshake, the window record, the kill timer, the client's facts);
    // requests for dialogs, links, moves and quitting are dropped.
    void BeginEnding() { ending = true; }
    static bool AnsweredAtEnd(MessageId id);

private:
    void Handshake(const LauncherConnection::Header& header, ByteBuffer& message);
    void Dispatch(MessageId id, ByteBuffer& message);
    void OnWindowUp();
    void OnProgress(ByteBuffer& message);
    void OnProblem(ByteBuffer& message);

    const Pieces pieces;
    const Services services;
    bool ending = false;  // UI thread only
};

}  // namespace kv
