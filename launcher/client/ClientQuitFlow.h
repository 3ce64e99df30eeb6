#pragma once
#include <cstdint>
#include <functional>

#include "launcher/client/LauncherConnection.h"
#include "launcher/services/ClientQuitAnswers.h"
#include "launcher/services/UiThread.h"
#include "libs/threads/SteadyClock.h"

namespace kv {

class ClientLinkRecord;
class FileMoveEvents;
class LauncherExit;
class LauncherStatus;
class PlayerDialogs;
class PreferencesView;
class RunningClient;

// The quit path of the Close button and of the client's Quit: ends the
// launcher when no client runs, else asks for confirmation or the graphics
// prompt where due, asks the client to close and lets the kill timer end one
// that does not. Also the quit answers of the launcher's dialogs.
class ClientQuitFlow : public ClientQuitAnswers {
public:
    struct Services {
        RunningClient& client;               // whether one runs, and its kill timer
        const FileMoveEvents& fileMoves;     // quitting waits for the moves
        PlayerDialogs& dialogs;              // confirmation and the graphics prompt
        const PreferencesView& preferences;  // "confirm_quit"
        LauncherExit& exit;                  // no client: the launcher ends
        LauncherStatus& window;              // no writable link: the window closes
        bool startedBySteam = false;
        // The clock of repeated quit requests, in milliseconds.
        std::function<int64_t()> now = SteadyMilliseconds;
    };

    // ui posts the quit path from other threads; its owner revokes it.
    ClientQuitFlow(LauncherConnection& connection, ClientLinkRecord& record, UiCalls& ui, const Services& services);

    // Any thread: posts itself to the UI thread when called elsewhere.
    void RequestQuit();
    bool RequestClientClose() override;
    // The end of the player's session (a logout, the terminal closing): the
    // Close path without its questions. The client is told to close, now or
    // at its handshake when it has not connected yet (so the launch starts
    // none any more), and the launcher ends; its end waits for the client.
    // File moves under way do not hold it back: what fails is retried at
    // the end. Any thread: posts itself to the UI thread when called elsewhere.
    void EndSession();
    bool SendQuitAnswer(uint8_t answer) override;

private:
    // A quit after the close request: the client gets a second, then the kill timer acts.
    void RepeatQuit();
    bool ConfirmationDue() const;
    // The clock for closeTime, where 0 means none.
    int64_t NonZeroNow() const;

    LauncherConnection& connection;
    ClientLinkRecord& record;
    UiCalls& ui;
    const Services services;
    bool busy = false;      // UI thread only
    int64_t closeTime = 0;  // UI thread only; 0 for none
};

}  // namespace kv
