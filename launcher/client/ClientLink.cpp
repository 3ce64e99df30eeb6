#include "launcher/client/ClientLink.h"

#include <array>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "launcher/client/ClientMessages.h"
#include "launcher/client/ClientProcess.h"
#include "launcher/launch/ConfigStore.h"
#include "launcher/services/Browser.h"
#include "launcher/services/ClientPositionStore.h"
#include "launcher/services/FatalErrorSink.h"
#include "launcher/services/FileMoveEvents.h"
#include "launcher/services/LauncherExit.h"
#include "launcher/services/LauncherStatus.h"
#include "launcher/services/PlayerDialogs.h"
#include "launcher/settings/BuiltinText.h"
#include "launcher/settings/PreferencesStore.h"
#include "libs/heap/PoolAllocator.h"
#include "libs/text/ConfigTextFormat.h"
#include "libs/text/SystemErrorText.h"
#include "libs/text/UrlSplit.h"

namespace kv {

namespace {

constexpr int64_t kQuitRepeatMs = 1000;
constexpr size_t kMaxErrorText = 1023;

std::string Text(const PoolString& text) {
    return {text.data(), text.size()};
}

// Reads the fields of a received message. What the message is too short for
// reads as 0, a text without its NUL ends at the message end, and the reader
// is then marked short.
class FieldReader {
public:
    explicit FieldReader(ByteBuffer& message) : message(message) {}
    uint8_t U8() { return Number<uint8_t>(&ByteBuffer::ReadU8); }
    uint16_t U16() { return Number<uint16_t>(&ByteBuffer::ReadU16); }
    uint64_t U64() { return Number<uint64_t>(&ByteBuffer::ReadU64); }
    float Float() { return Number<float>(&ByteBuffer::ReadFloat); }
    // Texts land in pooled buffers: they are short and live only while the
    // message is handled.
    PoolString String() {
        const uint64_t left = message.Remaining();
        const char* start = reinterpret_cast<const char*>(message.Data()) + (left ? message.Position() : 0);
        const void* nul = left ? std::memchr(start, 0, left) : nullptr;
        if (!nul) {
            PoolString text(start, left);
            ToEnd();
            return text;
        }
        PoolString text(start, static_cast<const char*>(nul));
        message.SetPosition(message.Position() + text.size() + 1);
        return text;
    }
    std::vector<uint8_t> Bytes(size_t n) {
        std::vector<uint8_t> bytes(n);
        if (!message.ReadBytes(bytes.data(), n)) {
            bytes.clear();
            ToEnd();
        }
        return bytes;
    }
    bool Short() const { return isShort; }

private:
    template <typename T>
    T Number(bool (ByteBuffer::*read)(T&)) {
        T value{};
        if (!(message.*read)(value))
            ToEnd();
        return value;
    }
    void ToEnd() {
        isShort = true;
        message.SetPosition(message.Size());
    }

    ByteBuffer& message;
    bool isShort = false;
};

}  // namespace

ClientLink::ClientLink(const ClientLinkServices& services, uint64_t processId)
    : LauncherConnection(ConnectionName(processId)), services(services) {}

ClientLink::~ClientLink() {
    CloseInbox();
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
    CloseInbox();
    Shutdown();
    uiCalls.Revoke();  // the pipe threads are gone: nothing posts any more
}

void ClientLink::OnConnected() {
    State expected = State::NotConnected;
    linkState.compare_exchange_strong(expected, State::Handshake);  // never undoes a finished handshake
}

void ClientLink::OnDisconnected() {
    // Every message before the end is in the inbox by now.
    peerEnded = true;
    services.process.StartKillTimer();
}

void ClientLink::OnMessage(ByteBuffer& message) {
    // Everything a message does runs on the UI thread, in arrival order.
    Enqueue(std::vector<uint8_t>(message.Data(), message.Data() + message.Size()));
}

bool ClientLink::IsProgressReport(const std::vector<uint8_t>& message) const {
    // Only once the handshake has settled the framing can the id be read here.
    if (linkState != State::Ready || message.empty())
        return false;
    if (ProtocolVersion() < 3)
        return message[0] == ToNumber(MessageId::Progress);
    return message.size() >= 4 && (message[0] << 8 | message[1]) == ToNumber(MessageId::Progress);
}

void ClientLink::Enqueue(std::vector<uint8_t> message) {
    const bool progress = IsProgressReport(message);
    std::unique_lock lock(inboxMutex);
    inboxRoom.wait(lock, [&] { return inbox.size() < kMaxInbox || inboxClosed || ReadingChannel().IsStopped(); });
    if (inboxClosed)
        return;
    if (progress && !inbox.empty() && IsProgressReport(inbox.back()))
        inbox.back() = std::move(message);
    else
        inbox.push_back(std::move(message));
    PostInboxLocked();
}

void ClientLink::HandleInbox() {
    {
        std::lock_guard lock(inboxMutex);
        inboxPosted = false;  // this call has begun
    }
    for (size_t handled = 0; handled < kMessagesPerTurn; ++handled) {
        std::vector<uint8_t> message;
        {
            std::lock_guard lock(inboxMutex);
            if (inbox.empty())
                return;
            message = std::move(inbox.front());
            inbox.pop_front();
            // A message may open a dialog whose own event loop must go on
            // handling what follows, in order, while this call waits for it.
            PostInboxLocked();
        }
        inboxRoom.notify_one();
        HandleMessage(message);
    }
    // Let the event loop draw and take input before the rest.
    std::lock_guard lock(inboxMutex);
    PostInboxLocked();
}

void ClientLink::PostInboxLocked() {
    if (inbox.empty() || inboxPosted)
        return;
    inboxPosted = true;
    uiCalls.Post([this] { HandleInbox(); });
}

void ClientLink::CloseInbox() {
    {
        std::lock_guard lock(inboxMutex);
        inboxClosed = true;
        inbox.clear();
    }
    inboxRoom.notify_all();
}

void ClientLink::HandleMessage(std::span<const uint8_t> message) {
    const State state = linkState;
    // Nothing before a connection, nothing after the link was closed (messages
    // may still wait in the UI queue), and an empty frame carries no message.
    if (state == State::NotConnected || ReadingChannel().IsStopped() || message.empty())
        return;
    ByteBuffer buffer;
    buffer.Reserve(message.size());
    buffer.Append(message.data(), message.size());
    buffer.SetPosition(0);
    const Header header = ReadHeader(buffer, state == State::Handshake);
    {
        std::lock_guard lock(headerMutex);
        headerValues[header.id] = header.value;
    }
    if (state == State::Handshake)
        Handshake(header, buffer);
    else
        Dispatch(static_cast<MessageId>(header.id), buffer);
}

uint16_t ClientLink::HeaderValue(MessageId id) const {
    std::lock_guard lock(headerMutex);
    const auto found = headerValues.find(ToNumber(id));
    return found == headerValues.end() ? 0 : found->second;
}

ClientLinkFacts ClientLink::Facts() const {
    ClientLinkFacts facts;
    facts.state = linkState;
    facts.closeRequested = closeRequested;
    facts.loadingPercent = loadingPercent;
    facts.problemsOther = problemsOther;
    facts.problemsFlagOne = problemsFlagOne;
    facts.confirmPeriod = confirmPeriod;
    facts.confirmSeen = confirmSeen;
    facts.clientWindowUp = clientWindow;
    facts.killTimerStopped = killTimerStopped;
    facts.peerEnded = peerEnded;
    if (facts.state == State::Ready)
        facts.handshakeHeader = HeaderValue(MessageId::Handshake);
    return facts;
}

void ClientLink::Handshake(const Header& header, ByteBuffer& message) {
    if (header.id != ToNumber(MessageId::Handshake)) {
        Close();  // not our client: it is not served
        return;
    }
    uint16_t clientVersion = 1;
    if (message.Remaining() >= 2)
        message.ReadU16(clientVersion);
    if (clientVersion > kLauncherProtocol) {
        services.fatalErrors.Raise(FatalCode::ClientVersion, 0, "zel_bad_version");
        return;
    }
    const ConfigStore& config = services.config;
    ClientMessages::HandshakeFields fields;
    fields.useDefaultSettings = HexPreference("use_default_settings", 0) == 1;
    if (fields.useDefaultSettings)
        services.preferences.Set("use_default_settings", "0");
    fields.cacheFolder = FolderPreference("cache_folder", services.defaultCacheFolder);
    fields.userFolder = FolderPreference("user_folder", services.defaultUserFolder);
    fields.title = config.WindowTitle();
    fields.minWidth = config.GetInt("applet_minwidth", 500);
    fields.minHeight = config.GetInt("applet_minheight", 300);
    fields.maxWidth = config.GetInt("applet_maxwidth", 3840);
    fields.maxHeight = config.GetInt("applet_maxheight", 2160);
    fields.preferredWidth = config.GetInt("window_preferredwidth", 1024);
    fields.preferredHeight = config.GetInt("window_preferredheight", 768);
    fields.positionRecord = services.positions.Load();
    Send(ClientMessages::HandshakeReply(fields, header.value, ProtocolVersion()));
    services.fileMoves.FoldersGiven(fields.cacheFolder, fields.userFolder);
    linkState = State::Ready;
    if (closeRequested) {
        services.process.StartKillTimer();
        Send(ClientMessages::Plain(MessageId::CloseClient, ProtocolVersion()));
    } else {
        SendTitle();
    }
}

std::string ClientLink::FolderPreference(const std::string& key, const std::string& fallback) {
    if (const auto value = services.preferences.Get(key))
        return *value;
    services.preferences.Set(key, fallback);
    return fallback;
}

long long ClientLink::HexPreference(const std::string& key, long long fallback) {
    const auto value = services.preferences.Get(key);
    if (!value)
        return fallback;
    return std::strtoll(value->c_str(), nullptr, 16);
}

void ClientLink::Dispatch(MessageId id, ByteBuffer& message) {
    FieldReader reader(message);
    switch (id) {
    case MessageId::Ping: reader.U64(); break;
    case MessageId::WindowUp:
        clientWindow = true;
        services.window.Show(false);  // before the answer, so the client sees the window gone
        SendQuitAnswer(1);
        break;
    case MessageId::ConfirmBegins:
        if (!confirmPeriod) {
            confirmPeriod = true;
            confirmSeen = true;
        }
        break;
    case MessageId::ConfirmEnds: confirmPeriod = false; break;
    case MessageId::Skipped: reader.U8(); break;
    case MessageId::StopKillTimer:
        services.process.StopKillTimer();
        killTimerStopped = true;
        break;
    case MessageId::Progress: OnProgress(message); break;
    case MessageId::MoveError: OnMoveError(message); break;
    case MessageId::MovesBegin: services.fileMoves.Begin(); break;
    case MessageId::MoveQueued: {
        const PoolString source = reader.String();
        const PoolString target = reader.String();
        if (!reader.Short())
            services.fileMoves.Queued(Text(source), Text(target));
        break;
    }
    case MessageId::MoveResult: {
        const int runtimeError = reader.U16();
        const int windowsError = reader.U16();
        const PoolString source = reader.String();
        const PoolString target = reader.String();
        if (!reader.Short())
            services.fileMoves.Result(runtimeError, windowsError, Text(source), Text(target));
        break;
    }
    case MessageId::MovesEnd: services.fileMoves.End(); break;
    case MessageId::FolderSizes: {
        const uint64_t cache = reader.U64();
        const uint64_t user = reader.U64();
        if (!reader.Short()) {
            cacheFolderBytes = cache;
            userFolderBytes = user;
        }
        break;
    }
    case MessageId::RestartKillTimer: services.process.RestartKillCountdown(); break;
    case MessageId::Problem:
        if (reader.U8() == 1)
            ++problemsFlagOne;
        else
            ++problemsOther;
        break;
    case MessageId::Position: OnPosition(message); break;
    case MessageId::OpenOptions: services.dialogs.ShowOptions(); break;
    case MessageId::OpenTerms: OpenConfiguredLink("termsurl"); break;
    case MessageId::OpenPrivacy: OpenConfiguredLink("privacyurl"); break;
    case MessageId::Quit: RequestQuit(); break;
    default: break;  // not ours to answer
    }
}

void ClientLink::OnProgress(ByteBuffer& message) {
    FieldReader reader(message);
    float percent = reader.Float();
    if (reader.Short() || !std::isfinite(percent))
        return;
    percent = std::fmin(std::fmax(percent, 0.0f), 100.0f);
    loadingPercent = static_cast<int>(percent);
    services.window.SetProgress(static_cast<int>(percent * 1000.0f), 100000);
}

void ClientLink::OnMoveError(ByteBuffer& message) {
    FieldReader reader(message);
    const uint8_t kind = reader.U8();
    std::string text;
    if (kind == 0) {
        text = "Error: " + Text(reader.String());
    } else if (kind == 1) {
        const int error = reader.U16();
        const PoolString source = reader.String();
        const PoolString target = reader.String();
        std::string errorText;
        FormatErrno(error, errorText);
        text = FormatConfigText(services.config.Message("zel_cannot_move_file_to_file"), {Text(source), Text(target)}) +
               "\n\n" + errorText;
    }
    services.dialogs.ShowError(ClientMessages::CutUtf8(text, kMaxErrorText));
}

void ClientLink::OnPosition(ByteBuffer& message) {
    FieldReader reader(message);
    const auto x = static_cast<int16_t>(reader.U16());
    const auto y = static_cast<int16_t>(reader.U16());
    const uint16_t length = reader.U16();
    const std::vector<uint8_t> record = reader.Bytes(length);
    if (reader.Short())
        return;
    services.dialogs.SetAnchor(x, y);
    services.positions.Store(record);
}

void ClientLink::OpenConfiguredLink(const char* key) {
    const std::string url = services.config.GetString(key);
    if (!LacksHttpScheme(url))
        services.browser.Open(url);
}

void ClientLink::RequestQuit() {
    if (!uiCalls.OnUiThread()) {
        uiCalls.Post([this] { RequestQuit(); });
        return;
    }
    if (!services.process.Running()) {
        services.exit.Exit();
        return;
    }
    if (closeTime != 0) {
        // Asked before: give the client a second, then let the kill timer act.
        quitBusy = true;
        if (BothHoldHandles() && services.now() - closeTime <= kQuitRepeatMs)
            return;
        services.process.StartKillTimer();
        return;
    }
    if (quitBusy)
        return;
    quitBusy = true;
    if (services.fileMoves.Running()) {
        quitBusy = false;  // quitting waits for the moves
        return;
    }
    if (!services.startedBySteam && !confirmSeen && problemsOther + problemsFlagOne > 0)
        services.dialogs.ShowGraphicsPrompt(false);
    if (linkState == State::Ready && BothHoldHandles() && confirmPeriod && HexPreference("confirm_quit", 1) == 1) {
        services.dialogs.ShowConfirmQuit();
        quitBusy = false;
        return;
    }
    if (RequestClientClose()) {
        const int64_t now = services.now();
        closeTime = now != 0 ? now : 1;
        return;
    }
    services.window.Close();
}

bool ClientLink::RequestClientClose() {
    closeRequested = true;
    if (linkState != State::Ready)
        return false;
    services.process.StartKillTimer();  // runs even when the write fails
    return Send(ClientMessages::Plain(MessageId::CloseClient, ProtocolVersion()));
}

bool ClientLink::SendQuitAnswer(uint8_t answer) {
    if (linkState != State::Ready)
        return false;
    return Send(ClientMessages::QuitAnswer(answer, ProtocolVersion()));
}

bool ClientLink::SendTitle() {
    const PreferencesStore& preferences = services.preferences;
    const std::array<std::string, 4> menuTexts = {
        preferences.Text(BuiltinTextId::Options), preferences.Text(BuiltinTextId::Quit),
        preferences.Text(BuiltinTextId::TermsAndConditions), preferences.Text(BuiltinTextId::PrivacyPolicy)};
    return Send(ClientMessages::Title(services.config.GetString("title"), menuTexts, ProtocolVersion()));
}

bool ClientLink::SendMoveFolders(const std::string& cacheFolder, const std::string& userFolder) {
    if (linkState != State::Ready)
        return false;
    if (!Send(ClientMessages::MoveFolders(cacheFolder, userFolder, ProtocolVersion())))
        return false;
    services.fileMoves.FoldersGiven(cacheFolder, userFolder);
    return true;
}

bool ClientLink::RequestFolderSizes() {
    if (linkState != State::Ready)
        return false;
    return Send(ClientMessages::Plain(MessageId::FolderSizesWanted, ProtocolVersion()));
}

}  // namespace kv
