#include "launcher/client/ClientLink.h"

#include <cinttypes>
#include <cstdio>
#include <optional>
#include <set>
#include <string_view>

#include "launcher/services/RunningClient.h"
#include "launcher/settings/PreferencesWriter.h"
#include "libs/pipes/PipeChannel.h"
#include "libs/platform/CurrentProcess.h"
#include "libs/platform/PipeSocket.h"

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

namespace {

constexpr std::string_view kConnectionPrefix = "KV2LauncherConnection_";

// The process id in a socket name "KV2LauncherConnection_HEX_i" (or "_o"); 0
// when the name is not of that form.
uint64_t ProcessIdOfSocket(std::string_view name) {
    if (!name.starts_with(kConnectionPrefix) || !(name.ends_with("_i") || name.ends_with("_o")))
        return 0;
    const std::string_view hex = name.substr(kConnectionPrefix.size(), name.size() - kConnectionPrefix.size() - 2);
    if (hex.empty() || hex.size() > 16)
        return 0;
    uint64_t id = 0;
    for (const char c : hex) {
        const bool digit = c >= '0' && c <= '9', letter = c >= 'A' && c <= 'F';
        if (!digit && !letter)
            return 0;
        id = id * 16 + static_cast<uint64_t>(digit ? c - '0' : c - 'A' + 10);
    }
    return id;
}

}  // namespace

std::vector<std::string> ClientLink::SocketPaths(uint64_t processId) {
    const std::string name = ConnectionName(processId);
    return {PipeChannel::PipePath(name, true), PipeChannel::PipePath(name, false)};
}

size_t ClientLink::RemoveLeftoverSockets() {
    const std::string folder = PipeSocket::RuntimeFolder();
    if (folder.empty())
        return 0;
    size_t removed = 0;
    // The system's table of sockets, read once and only when an owner lives;
    // when it cannot be read, every socket counts as bound.
    bool tableRead = false;
    std::optional<std::set<std::string>> bound;
    const auto isBound = [&](const std::string& path) {
        if (!tableRead) {
            bound = PipeSocket::BoundPaths();
            tableRead = true;
        }
        return !bound || bound->count(path) > 0;
    };
    for (const std::string& name : PipeSocket::SocketNames(folder)) {
        const uint64_t owner = ProcessIdOfSocket(name);
        if (owner == 0 || owner == CurrentProcessId())
            continue;
        // A process of that id may be another program now: what counts then
        // is whether anything is bound at the file.
        const std::string path = folder + "/" + name;
        if (!ProcessExists(owner) || !isBound(path)) {
            PipeSocket::RemoveFile(path);
            ++removed;
        }
    }
    return removed;
}

void ClientLink::ServeAtEnd() {
    protocol.BeginEnding();
    inbox.HandleWaiting();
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
