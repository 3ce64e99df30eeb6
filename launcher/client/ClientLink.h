#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "launcher/client/LauncherConnection.h"

class ClientHost;

// The launcher's side of the conversation with the game client: a server
// connection named after the launcher's process id. Received messages are
// handled on the UI thread, in order; the flags other threads read are atomic.
class ClientLink : public LauncherConnection {
public:
    enum State { kNotConnected = 0, kHandshake = 1, kReady = 2 };

    enum ClientMessage : std::uint16_t {
        kPing = 2, kWindowUp = 3, kConfirmBegins = 4, kConfirmEnds = 5, kSkipped = 9,
        kStopKillTimer = 12, kProgress = 13, kMoveError = 15, kMovesBegin = 16, kMoveQueued = 17,
        kMoveResult = 18, kMovesEnd = 19, kFolderSizes = 21, kRestartKillTimer = 22, kProblem = 24,
        kPosition = 26, kOpenOptions = 27, kOpenTerms = 29, kOpenPrivacy = 30, kQuit = 32,
    };

    ClientLink(ClientHost& host, std::uint64_t processId);
    ~ClientLink() override;

    // "KV2LauncherConnection_" and the process id in upper-case hexadecimal.
    static std::string ConnectionName(std::uint64_t processId);

    // Creates both sockets (reading channel first) and waits for the client.
    void Start();

    // The quit path of the Close button and of message 32 (posts itself to
    // the UI thread when called elsewhere).
    void RequestQuit();
    // Records the close request; sends message 11 when ready. True when written.
    bool RequestClientClose();
    // Message 31 with its byte, only when the link is ready.
    bool SendQuitAnswer(std::uint8_t answer);
    // Message 28.
    bool SendTitle();
    // Messages of the options dialog: 14 with the new folders, 20 for the sizes.
    bool SendMoveFolders(const std::string& cacheFolder, const std::string& userFolder);
    bool RequestFolderSizes();

    // Handles one message as the UI thread does. Public for tests and fuzzing.
    void HandleMessage(std::span<const std::uint8_t> message);

    // What other parts read (any thread).
    int LinkState() const { return linkState.load(); }
    bool CloseRequested() const { return closeRequested.load(); }
    int LoadingPercent() const { return loadingPercent.load(); }
    int ProblemsOtherFlag() const { return problemsOther.load(); }
    int ProblemsFlagOne() const { return problemsFlagOne.load(); }
    int ProblemCount() const { return ProblemsOtherFlag() + ProblemsFlagOne(); }
    bool ConfirmPeriod() const { return confirmPeriod.load(); }
    bool ConfirmSeen() const { return confirmSeen.load(); }
    bool ClientWindowUp() const { return clientWindow.load(); }
    bool KillTimerStopped() const { return killTimerStopped.load(); }
    std::uint64_t CacheFolderBytes() const { return cacheFolderBytes.load(); }
    std::uint64_t UserFolderBytes() const { return userFolderBytes.load(); }
    // The header value last received with the id (0 for the handshake's).
    std::uint16_t HeaderValue(std::uint16_t id) const;

protected:
    void OnConnected() override;
    void OnDisconnected() override;
    void OnMessage(ByteBuffer& message) override;
    void OnOpenFailed() override { OnDisconnected(); }

private:
    void Handshake(const Header& header, ByteBuffer& message);
    void Dispatch(std::uint16_t id, ByteBuffer& message);
    void OnProgress(ByteBuffer& message);
    void OnMoveError(ByteBuffer& message);
    void OnPosition(ByteBuffer& message);
    void OpenConfiguredLink(const std::string& key);
    std::string FolderPreference(const std::string& key, const std::string& fallback);
    long long HexPreference(const std::string& key, long long fallback);
    std::vector<std::uint8_t> PositionRecord();

    ClientHost& host;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);  // guards posted calls

    std::atomic<int> linkState{kNotConnected};
    std::atomic<std::uint64_t> cacheFolderBytes{0};
    std::atomic<std::uint64_t> userFolderBytes{0};
    std::atomic<int> problemsOther{0};
    std::atomic<int> problemsFlagOne{0};
    std::atomic<int> loadingPercent{0};
    std::atomic<bool> closeRequested{false};
    mutable std::mutex headerMutex;
    std::map<std::uint16_t, std::uint16_t> headerValues;
    bool quitBusy = false;        // UI thread only
    std::int64_t closeTime = 0;   // UI thread only; 0 for none
    std::atomic<bool> confirmPeriod{false};
    std::atomic<bool> confirmSeen{false};
    std::atomic<bool> clientWindow{false};
    std::atomic<bool> killTimerStopped{false};
};
