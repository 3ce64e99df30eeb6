/*
 * The player's quit and the session's end run on the UI thread, and calls from other threads post
 * themselves there. With no client running, a quit ends the launcher at once. Otherwise it may
 * show the graphics prompt, ask for confirmation, or send CloseClient and note the time. A later
 * quit repeats by starting the kill timer once the link is down or the close is over a second old.
 * busy blocks a new quit while one is under way; it is cleared only when the quit waits on moves
 * or on a confirmation.
 */
#include "launcher/client/ClientQuitFlow.h"

#include "launcher/client/ClientLinkRecord.h"
#include "launcher/client/ClientMessages.h"
#include "launcher/services/FileMoveEvents.h"
#include "launcher/services/LauncherExit.h"
#include "launcher/services/LauncherStatus.h"
#include "launcher/services/PlayerDialogs.h"
#include "launcher/services/RunningClient.h"
#include "launcher/settings/PreferencesView.h"

namespace kv {

namespace {

// Within this many milliseconds of the close, with both ends still holding handles, a repeated
// quit does nothing.
constexpr int64_t kQuitRepeatMs = 1000;

}  // namespace

ClientQuitFlow::ClientQuitFlow(LauncherConnection& connection, ClientLinkRecord& record, UiCalls& ui,
                               const Services& services)
    : connection(connection), record(record), ui(ui), services(services) {}

void ClientQuitFlow::RequestQuit() {
    if (!ui.OnUiThread()) {
        ui.Post([this] { RequestQuit(); });
        return;
    }
    if (!services.client.Running()) {
        services.exit.Exit();
        return;
    }
    // A nonzero closeTime means CloseClient was already sent.
    if (closeTime != 0) {
        RepeatQuit();
        return;
    }
    if (busy)
        return;
    busy = true;
    if (services.fileMoves.Running()) {
        busy = false;  // quitting waits for the moves
        return;
    }
    // Problems were reported and no confirmation period was seen; the prompt is shown and the quit
    // goes on.
    if (!services.startedBySteam && !record.confirmSeen && record.problemsOther + record.problemsFlagOne > 0)
        services.dialogs.ShowGraphicsPrompt(false);
    if (ConfirmationDue()) {
        services.dialogs.ShowConfirmQuit();
        busy = false;
        return;
    }
    // If the link is not ready or the write failed, the launcher window is closed instead, and
    // closeTime stays 0.
    if (RequestClientClose()) {
        closeTime = NonZeroNow();
        return;
    }
    services.window.Close();
}

void ClientQuitFlow::EndSession() {
    if (!ui.OnUiThread()) {
        ui.Post([this] { EndSession(); });
        return;
    }
    // The close is asked for only once; the launcher exits whatever the result.
    if (!record.closeRequested && RequestClientClose())
        closeTime = NonZeroNow();
    services.exit.Exit();
}

// 0 marks "no close sent", so a clock reading of 0 is stored as 1.
int64_t ClientQuitFlow::NonZeroNow() const {
    const int64_t now = services.now();
    return now != 0 ? now : 1;
}

void ClientQuitFlow::RepeatQuit() {
    busy = true;
    // With the close sent at 5000, a quit at 5800 returns here; one at 6200 starts the kill timer.
    if (connection.BothHoldHandles() && services.now() - closeTime <= kQuitRepeatMs)
        return;
    services.client.StartKillTimer();
}

bool ClientQuitFlow::ConfirmationDue() const {
    if (!record.Ready() || !connection.BothHoldHandles() || !record.confirmPeriod)
        return false;
    return services.preferences.ConfirmQuit() == 1;
}

bool ClientQuitFlow::RequestClientClose() {
    // Set even when the link is not ready, so the handshake sends the close in place of the title.
    record.closeRequested = true;
    if (!record.Ready())
        return false;
    services.client.StartKillTimer();  // runs even when the write fails
    return connection.Send(ClientMessages::Plain(MessageId::CloseClient, connection.ProtocolVersion()));
}

bool ClientQuitFlow::SendQuitAnswer(uint8_t answer) {
    // Before the link is ready nothing is sent and false is returned.
    if (!record.Ready())
        return false;
    return connection.Send(ClientMessages::QuitAnswer(answer, connection.ProtocolVersion()));
}

}  // namespace kv
