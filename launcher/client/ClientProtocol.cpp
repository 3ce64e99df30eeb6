/*
 * Each raw message from the link is handled here on the UI thread. It is copied into a buffer, its
 * header is read in the handshake or normal framing according to the record's state, and the
 * header's value is kept in the record. During the handshake the handshake piece answers, then
 * either the title or a pending close goes out. After that the move and window pieces are tried
 * first, and the rest is answered here by updating the record's progress, problem counts,
 * confirmation period and window flag.
 */
#include "launcher/client/ClientProtocol.h"

#include <cmath>

#include "launcher/client/ClientHandshake.h"
#include "launcher/client/ClientLinkRecord.h"
#include "launcher/client/ClientMoveMessages.h"
#include "launcher/client/ClientQuitFlow.h"
#include "launcher/client/ClientWindowMessages.h"
#include "launcher/client/MessageFieldReader.h"
#include "launcher/services/LauncherStatus.h"
#include "launcher/services/RunningClient.h"

namespace kv {

ClientProtocol::ClientProtocol(const Pieces& pieces, const Services& services) : pieces(pieces), services(services) {}

void ClientProtocol::HandleMessage(std::span<const uint8_t> message) {
    const ClientLinkRecord::State state = pieces.record.state;
    // Nothing before a connection, nothing after the link was closed (messages
    // may still wait in the UI queue), and an empty frame carries no message.
    if (state == ClientLinkRecord::State::NotConnected || pieces.connection.ReadingChannel().IsStopped() ||
        message.empty())
        return;
    // The copy is read from its start: the header first, then the fields that follow it.
    ByteBuffer buffer;
    buffer.Reserve(message.size());
    buffer.Append(message.data(), message.size());
    buffer.SetPosition(0);
    const bool handshake = state == ClientLinkRecord::State::Handshake;
    const LauncherConnection::Header header = pieces.connection.ReadHeader(buffer, handshake);
    // Kept for every message, the handshake included, before either path reads on.
    pieces.record.KeepHeaderValue(header.id, header.value);
    if (handshake)
        Handshake(header, buffer);
    else
        Dispatch(static_cast<MessageId>(header.id), buffer);
}

void ClientProtocol::Handshake(const LauncherConnection::Header& header, ByteBuffer& message) {
    // When the handshake was not answered, nothing else is sent for this message.
    if (!pieces.handshake.Answer(header, message))
        return;
    // A close asked for before the link was ready goes out in place of the title.
    if (pieces.record.closeRequested)
        pieces.quit.RequestClientClose();
    else
        pieces.handshake.SendTitle();
}

// Ids for moves, dialogs (options, terms, privacy) and quitting are refused once ending; every
// other id, unknown ones included, passes.
bool ClientProtocol::AnsweredAtEnd(MessageId id) {
    switch (id) {
    case MessageId::MoveError:
    case MessageId::MovesBegin:
    case MessageId::MoveQueued:
    case MessageId::MoveResult:
    case MessageId::MovesEnd:
    case MessageId::OpenOptions:
    case MessageId::OpenTerms:
    case MessageId::OpenPrivacy:
    case MessageId::Quit: return false;
    default: return true;
    }
}

void ClientProtocol::Dispatch(MessageId id, ByteBuffer& message) {
    if (ending && !AnsweredAtEnd(id))
        return;
    // The short-circuit matters: an id the move piece handles is never offered to the window
    // piece, and one either handles never reaches the switch.
    if (pieces.moves.Handle(id, message) || pieces.windowMessages.Handle(id, message))
        return;
    ClientLinkRecord& record = pieces.record;
    MessageFieldReader reader(message);
    switch (id) {
    // The ping's field is read and dropped; nothing is answered.
    case MessageId::Ping: reader.U64(); break;
    case MessageId::WindowUp: OnWindowUp(); break;
    case MessageId::ConfirmBegins:
        // A repeated ConfirmBegins changes nothing. confirmSeen is never cleared here, so once any
        // period began, the quit flow no longer shows its graphics prompt.
        if (!record.confirmPeriod) {
            record.confirmPeriod = true;
            record.confirmSeen = true;
        }
        break;
    case MessageId::ConfirmEnds: record.confirmPeriod = false; break;
    case MessageId::Skipped: reader.U8(); break;
    case MessageId::StopKillTimer:
        services.client.StopKillTimer();
        record.killTimerStopped = true;
        break;
    case MessageId::RestartKillTimer: services.client.RestartKillCountdown(); break;
    case MessageId::Progress: OnProgress(message); break;
    case MessageId::Problem: OnProblem(message); break;
    case MessageId::Quit: pieces.quit.RequestQuit(); break;
    default: break;  // not ours to answer
    }
}

void ClientProtocol::OnWindowUp() {
    pieces.record.clientWindow = true;
    services.window.Show(false);  // before the answer, so the client sees the window gone
    pieces.quit.SendQuitAnswer(1);
}

void ClientProtocol::OnProgress(ByteBuffer& message) {
    MessageFieldReader reader(message);
    float percent = reader.Float();
    // A short message or a NaN or infinite percent leaves the progress as it was.
    if (reader.Short() || !std::isfinite(percent))
        return;
    // Clamped to 0..100: 142.7 gives 100, and -3 gives 0. For 37.5, loadingPercent becomes 37 and
    // the bar 37500 of 100000, so fractions of a percent still move it.
    percent = std::fmin(std::fmax(percent, 0.0f), 100.0f);
    pieces.record.loadingPercent = static_cast<int>(percent);
    services.window.SetProgress(static_cast<int>(percent * 1000.0f), 100000);
}

void ClientProtocol::OnProblem(ByteBuffer& message) {
    MessageFieldReader reader(message);
    // A flag of 1 counts in problemsFlagOne; any other value counts in problemsOther.
    if (reader.U8() == 1)
        ++pieces.record.problemsFlagOne;
    else
        ++pieces.record.problemsOther;
}

}  // namespace kv
