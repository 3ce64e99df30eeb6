#include "launcher/client/ClientLink.h"

#include <cerrno>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <string_view>

#include "launcher/services/RunningClient.h"
#include "launcher/settings/PreferencesWriter.h"
#include "libs/pipes/PipeChannel.h"
#include "libs/platform/CurrentProcess.h"

namespace kv {

ClientLink::ClientLink(const ClientLinkServices& s, uint64_t processId)
    : LauncherConnection(ConnectionName(processId)),
      processId(processId),
      id(processId),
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

namespace {

// The process id a connection name "KV2LauncherConnection_HEX" carries, as
// ConnectionName writes it; 0 when the name is not of that form.
uint64_t ProcessIdOfConnection(std::string_view name) {
    constexpr std::string_view kPrefix = "KV2LauncherConnection_";
    if (!name.starts_with(kPrefix))
        return 0;
    const std::string_view hex = name.substr(kPrefix.size());
    uint64_t id = 0;
    const auto [end, error] = std::from_chars(hex.data(), hex.data() + hex.size(), id, 16);
    if (error != std::errc() || end != hex.data() + hex.size() || id == 0)
        return 0;
    return ClientLink::ConnectionName(id) == name ? id : 0;
}

}  // namespace

std::vector<std::string> ClientLink::SocketPaths(uint64_t processId) {
    const std::string name = ConnectionName(processId);
    return {PipeChannel::PipePath(name, true), PipeChannel::PipePath(name, false)};
}

size_t ClientLink::RemoveLeftoverSockets() {
    size_t removed = 0;
    for (const std::string& name : PipeConnection::ServerNamesInFolder()) {
        // Sockets of this process's id that an earlier process left are
        // replaced when the link listens.
        const uint64_t owner = ProcessIdOfConnection(name);
        if (owner != 0 && owner != CurrentProcessId())
            removed += PipeConnection::RemoveAbandonedServer(name);
    }
    return removed;
}

void ClientLink::ServeAtEnd() {
    protocol.BeginEnding();
    inbox.HandleWaiting();
}

int ClientLink::Listen() {
    // Each name another launcher holds costs a second (a remover of leftovers
    // holds a lock for a moment, and is waited for). More launchers of one id
    // at once than one home lets run (its 16 instance slots) are no case worth
    // a longer wait.
    constexpr uint64_t kNames = 16;
    int problem = 0;
    for (uint64_t sequence = 0; sequence < kNames; ++sequence) {
        id = processId + (sequence << 32);
        problem = PipeConnection::Listen(ConnectionName(id));
        if (problem != EADDRINUSE)
            break;
    }
    listening = problem == 0;
    if (!listening)
        id = processId;
    return problem;
}

std::vector<std::string> ClientLink::OwnServerFiles() const {
    return listening ? PipeConnection::ServerFiles(ConnectionName(id)) : std::vector<std::string>();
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
