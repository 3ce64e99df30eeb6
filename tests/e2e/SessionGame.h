#pragma once
#include <sys/types.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "E2eGame.h"

namespace kv {

// The client's window record as the stand-in client reports it ("standin-window
// 321,123"), and that record as the settings file holds it (base64).
inline constexpr const char* kWindowAt = "321,123";
inline constexpr const char* kStoredWindowRecord = "c3RhbmRpbi13aW5kb3cgMzIxLDEyMw==";

// One game for the end of a player's session, with a runtime folder of its
// own, so its socket files can be counted; a client left running on purpose
// ends with it.
class SessionGame {
public:
    SessionGame();
    ~SessionGame();
    SessionGame(const SessionGame&) = delete;
    SessionGame& operator=(const SessionGame&) = delete;

    std::string RuntimeFolder() const { return game.Home() + "/run"; }
    std::unique_ptr<LauncherProcess> Launch() { return Launch(game.ConfigUri()); }
    std::unique_ptr<LauncherProcess> Launch(const std::string& configUri,
                                            std::map<std::string, std::string> environment = {});
    std::vector<std::string> SocketFiles() const;
    std::vector<std::string> Record() const { return game.ClientRecord(); }
    bool ClientGot(const std::string& prefix) const;
    // The client's window record in the UI library's settings file; empty when none is stored.
    std::string StoredWindowRecord() const;
    // Removes the settings file that holds the record, so a later run stores it anew.
    void ForgetStoredWindowRecord() const;

    E2eGame game;

private:
    // The settings file that holds the client's window record, and the record.
    std::string WindowRecordFile(std::string* record) const;
};

// Polls until done() holds; false when limitMs passed first.
template <typename Done>
bool WaitUntil(Done done, int limitMs = E2eGame::kLaunchMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

bool HasLine(const std::vector<std::string>& record, const std::string& prefix);
// The stand-in client's process id from its record; 0 before it is there.
pid_t ClientPid(const std::vector<std::string>& record);
bool ProcessRuns(pid_t pid);
// Waits for the launcher's end; its exit status (a failure when it did not end).
int EndsWith(LauncherProcess& launcher);

}  // namespace kv
