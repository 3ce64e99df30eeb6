#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <span>
#include <string>

#include "launcher/client/LauncherConnection.h"
#include "launcher/client/MessageId.h"
#include "launcher/services/ClientLinkView.h"
#include "launcher/services/ClientQuitAnswers.h"
#include "launcher/services/ClientRequests.h"
#include "launcher/services/UiThread.h"
#include "libs/threads/SteadyClock.h"

namespace kv {

class Browser;
class ClientPositionStore;
class ClientProcess;
class ConfigStore;
class FatalErrorSink;
class FileMoveEvents;
class LauncherExit;
class LauncherStatus;
class PlayerDialogs;
class PreferencesStore;

// What the client link reaches of the launcher around it.
struct ClientLinkServices {
    UiThread& ui;
    const ConfigStore& config;
    PreferencesStore& preferences;
    FatalErrorSink& fatalErrors;
    LauncherStatus& window;
    LauncherExit& exit;
    PlayerDialogs& dialogs;
    Browser& browser;
    FileMoveEvents& fileMoves;
    ClientPositionStore& positions;
    ClientProcess& process;
    // Stored as the folder preferences when the handshake finds them missing.
    std::string defaultCacheFolder;
    std::string defaultUserFolder;
    bool startedBySteam = false;
    // The clock of repeated quit requests, in milliseconds.
    std::function<int64_t()> now = SteadyMilliseconds;
};

// The launcher's side of the conversation with the game client: a server
// connection named after the launcher's process id. Received messages are
// handled on the UI thread, in order; the facts other threads read are atomic.
class ClientLink : public LauncherConnection, public ClientLinkView, public ClientQuitAnswers, public ClientRequests {
public:
    using State = ClientLinkFacts::State;

    // The constructor uses none of the services: they may still be under construction.
    ClientLink(const ClientLinkServices& services, uint64_t processId);
    ~ClientLink() override;

    // "KV2LauncherConnection_" and the process id in upper-case hexadecimal.
    static std::string ConnectionName(uint64_t processId);

    // Creates both sockets (reading channel first) and waits for the client.
    void Start();
    // Ends the conversation for good (UI thread): the pipes close, and messages
    // still waiting for the UI thread are dropped.
    void Stop();

    // The quit path of the Close button and of the client's Quit (posts
    // itself to the UI thread when called elsewhere). Ends the launcher when
    // no client runs, the link started or not.
    void RequestQuit();
    // Records the close request; sends CloseClient when ready. True when written.
    bool RequestClientClose() override;
    // QuitAnswer with its byte, only when the link is ready.
    bool SendQuitAnswer(uint8_t answer) override;
    // Title, with the configuration's title and the menu texts.
    bool SendTitle();
    // The options dialog's messages: MoveFolders with the new folders, and
    // FolderSizesWanted.
    bool SendMoveFolders(const std::string& cacheFolder, const std::string& userFolder) override;
    bool RequestFolderSizes() override;

    // Received messages waiting for the UI thread, at most: beyond them the
    // reading thread waits, so a flooding client slows itself down.
    static constexpr size_t kMaxInbox = 4096;
    // Messages handled per turn of the UI thread's event loop.
    static constexpr size_t kMessagesPerTurn = 256;

    // Handles one message as the UI thread does. Public for tests and fuzzing.
    void HandleMessage(std::span<const uint8_t> message);

    // Any thread.
    ClientLinkFacts Facts() const override;
    // The client's last FolderSizes; 0 until it reports them.
    uint64_t CacheFolderBytes() const override { return cacheFolderBytes.load(); }
    uint64_t UserFolderBytes() const override { return userFolderBytes.load(); }

protected:
    void OnConnected() override;
    void OnDisconnected() override;
    void OnMessage(ByteBuffer& message) override;
    void OnOpenFailed() override { OnDisconnected(); }

private:
    // Queues a received message for the UI thread; a progress report replaces
    // one still waiting right before it (only the latest is shown).
    void Enqueue(std::vector<uint8_t> message);
    // UI thread: handles up to kMessagesPerTurn waiting messages, then posts
    // itself again while more wait.
    void HandleInbox();
    // Posts a HandleInbox call while messages wait and none is on its way
    // (inboxMutex held).
    void PostInboxLocked();
    // The reading thread gives up waiting for room: the link is ending.
    void CloseInbox();
    bool IsProgressReport(const std::vector<uint8_t>& message) const;
    void Handshake(const Header& header, ByteBuffer& message);
    void Dispatch(MessageId id, ByteBuffer& message);
    void OnProgress(ByteBuffer& message);
    void OnMoveError(ByteBuffer& message);
    void OnPosition(ByteBuffer& message);
    void OpenConfiguredLink(const char* key);
    std::string FolderPreference(const std::string& key, const std::string& fallback);
    long long HexPreference(const std::string& key, long long fallback);
    // The header value last received with the id (0 for none).
    uint16_t HeaderValue(MessageId id) const;

    const ClientLinkServices services;
    std::mutex inboxMutex;
    std::condition_variable inboxRoom;
    std::deque<std::vector<uint8_t>> inbox;
    bool inboxPosted = false;  // a HandleInbox call is posted and has not begun
    bool inboxClosed = false;
    UiCalls uiCalls{services.ui};  // posts from the pipe thread; dropped once the link is gone

    std::atomic<State> linkState{State::NotConnected};
    std::atomic<uint64_t> cacheFolderBytes{0};
    std::atomic<uint64_t> userFolderBytes{0};
    std::atomic<int> problemsOther{0};
    std::atomic<int> problemsFlagOne{0};
    std::atomic<int> loadingPercent{0};
    std::atomic<bool> closeRequested{false};
    mutable std::mutex headerMutex;
    std::map<uint16_t, uint16_t> headerValues;
    bool quitBusy = false;  // UI thread only
    int64_t closeTime = 0;  // UI thread only; 0 for none
    std::atomic<bool> confirmPeriod{false};
    std::atomic<bool> confirmSeen{false};
    std::atomic<bool> clientWindow{false};
    std::atomic<bool> killTimerStopped{false};
    std::atomic<bool> peerEnded{false};  // set by the reading thread once it met the client's end
};

}  // namespace kv
