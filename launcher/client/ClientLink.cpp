#include "launcher/client/ClientLink.h"

#include <cinttypes>
#include <cstdio>

#include "launcher/services/RunningClient.h"
#include "launcher/settings/PreferencesWriter.h"

namespace kv {

ClientLink::ClientLink(const ClientLinkServices& s, uint64_t processId)
    : LauncherConnection(ConnectionName(processId)),
      client(s.client),
      uiCalls(s.ui),
      quit(*this, record, uiCalls,
           {s.client, s.fileMoves, s.dialogs, s.preferences, s.exit, s.window, s.startedBySteam, s.now}),
      handshake(*this, record,
                {s.config, s.preferences, s.positions, s.fileMoves, s.fatalErrors, s.defaultCacheFolder,
                 s.defaultUserFolder}),
      moves(*this, record, {s.fileMoves, s.dialogs, s.config}),
      windowMessages({s.dialogs, s.browser, s.config, s.positions}),
      protocol({*this, record, handshake, quit, moves, windowMessages}, {s.window, s.client}),
      inbox(uiCalls, {.handle = [this](std::span<const uint8_t> message) { protocol.HandleMessage(message); },
                      // Only once the handshake has settled the framing can the id be read here.
                      .isProgress =
                          [this](const ClientInbox::Message& message) {
                              return record.Ready() && Carries(message, MessageId::Progress);
                          },
                      .readerStopped = [this] { return ReadingChannel().IsStopped(); }}) {}

ClientLink::~ClientLink() {
    inbox.Close();
    Shutdown();  // no notification may reach this object from here on
}

std::string ClientLink::ConnectionName(uint64_t processId) {
    char name[64];
    std::snprintf(name, sizeof name, "%s_%" PRIX64, "KV2LauncherConnection", processId);
    return name;
}

void ClientLink::Start() {
    ReadingChannel().Start();
    WritingChannel().Start();
}

void ClientLink::Stop() {
    inbox.Close();
    Shutdown();
    uiCalls.Revoke();  // the pipe threads are gone: nothing posts any more
}

void ClientLink::OnConnected() {
    record.Connected();
}

void ClientLink::OnDisconnected() {
    // Every message before the end is in the inbox by now.
    record.peerEnded = true;
    client.StartKillTimer();
}

void ClientLink::OnMessage(ByteBuffer& message) {
    // Everything a message does runs on the UI thread, in arrival order.
    inbox.Add(ClientInbox::Message(message.Data(), message.Data() + message.Size()));
}

}  // namespace kv
