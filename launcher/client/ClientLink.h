#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "launcher/client/ClientHandshake.h"
#include "launcher/client/ClientInbox.h"
#include "launcher/client/ClientLinkRecord.h"
#include "launcher/client/ClientMoveMessages.h"
#include "launcher/client/ClientProtocol.h"
#include "launcher/client/ClientQuitFlow.h"
#include "launcher/client/ClientWindowMessages.h"
#include "launcher/client/LauncherConnection.h"
#include "launcher/services/UiThread.h"
#include "libs/threads/SteadyClock.h"

namespace kv {

class Browser;
class ClientPositionStore;
class ConfigView;
class FatalErrorSink;
class FileMoveEvents;
class LauncherExit;
class LauncherStatus;
class PlayerDialogs;
class PreferencesWriter;
class RunningClient;

// What the client link's pieces reach of the launcher around them, together.
struct ClientLinkServices {
    UiThread& ui;
    const ConfigView& config;
    PreferencesWriter& preferences;
    FatalErrorSink& fatalErrors;
    LauncherStatus& window;
    LauncherExit& exit;
    PlayerDialogs& dialogs;
    Browser& browser;
    FileMoveEvents& fileMoves;
    ClientPositionStore& positions;
    RunningClient& client;
    // Stored as the folder preferences when the handshake finds them missing.
    std::string defaultCacheFolder;
    std::string defaultUserFolder;
    bool startedBySteam = false;
    // The clock of repeated quit requests, in milliseconds.
    std::function<int64_t()> now = SteadyMilliseconds;
};

// The launcher's side of the conversation with the game client: a server
// connection named after the launcher's process id, made of pieces by role.
// The connection frames messages and the inbox carries them to the UI thread,
// where the protocol hands each to the handshake, the move or window messages,
// or the quit flow; the record keeps what other threads read of the client.
class ClientLink : public LauncherConnection {
public:
    // The constructor uses none of the services: they may still be under construction.
    ClientLink(const ClientLinkServices& services, uint64_t processId);
    ~ClientLink() override;

    // "KV2LauncherConnection_" and the process id in upper-case hexadecimal.
    static std::string ConnectionName(uint64_t processId);

    // Makes both sockets and their lock before anything else is done, under
    // the name of the process id; when another living launcher holds that
    // name (one of the same id in a process namespace of its own, sharing the
    // runtime folder), under the first free name of the same id with a
    // sequence number above its 32 bits. 0, or the errno why the sockets or
    // their lock cannot be made (EADDRINUSE when every name is taken).
    int Listen();
    // The number the client is told on its command line: the one its
    // sockets are named after (the process id unless Listen chose another).
    uint64_t Id() const { return id; }
    // The socket files this link listens at until its client takes them,
    // and their lock: what an end at once, which leaves no time for the
    // link's own tidying up, removes. None unless Listen made them.
    std::vector<std::string> OwnServerFiles() const;
    // Starts both channels (reading channel first) on the sockets Listen made,
    // and waits for the client; a failure of Listen is reported as a
    // disconnect.
    void Start();
    // UI thread, once the main loop has ended and the launcher waits for its
    // client: handles the messages that wait, answering only those that need
    // no window (a late handshake passes on a close asked for before it).
    void ServeAtEnd();
    // The socket files a launcher with this process id listens at while no
    // client has taken them.
    static std::vector<std::string> SocketPaths(uint64_t processId);
    // Removes the socket files that launchers which ended without tidying up
    // (killed) left in the runtime folder: those whose launcher no longer
    // holds their lock, so never a living launcher's, however it spells the
    // folder and whatever network namespace it runs in. How many went.
    static size_t RemoveLeftoverSockets();
    // Ends the conversation for good (UI thread): the pipes close, and messages
    // still waiting for the UI thread are dropped.
    void Stop();

    // The pieces, as the services other parts are handed.
    const ClientLinkView& View() const { return record; }
    ClientQuitFlow& Quit() { return quit; }
    ClientRequests& Requests() { return moves; }
    // Handles received messages as the UI thread does (tests and fuzzing).
    ClientProtocol& Protocol() { return protocol; }

protected:
    void OnConnected() override;
    void OnDisconnected() override;
    void OnMessage(ByteBuffer& message) override;
    void OnOpenFailed() override { OnDisconnected(); }

private:
    const uint64_t processId;
    uint64_t id;  // fixed by Listen, before the channels start
    bool listening = false;
    RunningClient& client;
    UiCalls uiCalls;  // posts of the pieces; dropped once the link has stopped or is gone
    ClientLinkRecord record;
    ClientQuitFlow quit;
    ClientHandshake handshake;
    ClientMoveMessages moves;
    ClientWindowMessages windowMessages;
    ClientProtocol protocol;
    ClientInbox inbox;
};

}  // namespace kv
