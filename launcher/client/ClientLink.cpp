#include "launcher/client/ClientLink.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "launcher/client/ClientHost.h"
#include "launcher/client/ClientMessages.h"
#include "launcher/client/ClientProcess.h"
#include "libs/text/ConfigTextFormat.h"
#include "libs/text/SystemErrorText.h"

namespace {

constexpr std::int64_t kQuitRepeatMs = 1000;
constexpr std::size_t kMaxErrorText = 1023;
const char* const kLegacyFrame = "/Persistent_Options/Launcher/frame";

// Reads the fields of a received message. What the message is too short for
// reads as 0, a text without its NUL ends at the message end, and the reader
// is then marked short.
class FieldReader {
public:
    explicit FieldReader(ByteBuffer& message) : message(message) {}
    std::uint8_t U8() { return Number<std::uint8_t>(&ByteBuffer::ReadU8); }
    std::uint16_t U16() { return Number<std::uint16_t>(&ByteBuffer::ReadU16); }
    std::uint64_t U64() { return Number<std::uint64_t>(&ByteBuffer::ReadU64); }
    float Float() { return Number<float>(&ByteBuffer::ReadFloat); }
    std::string String() {
        std::string text;
        if (message.ReadString(text)) return text;
        text.assign(reinterpret_cast<const char*>(message.Data()) + message.Position(), message.Remaining());
        ToEnd();
        return text;
    }
    std::vector<std::uint8_t> Bytes(std::size_t n) {
        std::vector<std::uint8_t> bytes(n);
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
        if (!(message.*read)(value)) ToEnd();
        return value;
    }
    void ToEnd() {
        isShort = true;
        message.SetPosition(message.Size());
    }

    ByteBuffer& message;
    bool isShort = false;
};

bool HasHttpScheme(const std::string& url) {
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

}  // namespace

ClientLink::ClientLink(ClientHost& host, std::uint64_t processId)
    : LauncherConnection(ConnectionName(processId)), host(host) {}

ClientLink::~ClientLink() {
    Shutdown();  // no notification may reach this object from here on
}

std::string ClientLink::ConnectionName(std::uint64_t processId) {
    char name[64];
    std::snprintf(name, sizeof name, "%s_%" PRIX64, "KV2LauncherConnection", processId);
    return name;
}

void ClientLink::Start() {
    ReadingChannel().Start();
    WritingChannel().Start();
}

void ClientLink::OnConnected() {
    int expected = kNotConnected;
    linkState.compare_exchange_strong(expected, kHandshake);  // never undoes a finished handshake
}

void ClientLink::OnDisconnected() { host.Process().StartKillTimer(); }

void ClientLink::OnMessage(ByteBuffer& message) {
    // Everything a message does runs on the UI thread, in arrival order.
    std::weak_ptr<bool> token = alive;
    host.PostToUi([this, token, copy = std::vector<std::uint8_t>(message.Data(), message.Data() + message.Size())] {
        if (token.lock()) HandleMessage(copy);
    });
}

void ClientLink::HandleMessage(std::span<const std::uint8_t> message) {
    const int state = LinkState();
    // Nothing before a connection, nothing after the link was closed (messages
    // may still wait in the UI queue), and an empty frame carries no message.
    if (state == kNotConnected || ReadingChannel().IsStopped() || message.empty()) return;
    ByteBuffer buffer;
    buffer.Reserve(message.size());
    buffer.Append(message.data(), message.size());
    buffer.SetPosition(0);
    const Header header = ReadHeader(buffer, state == kHandshake);
    {
        std::lock_guard lock(headerMutex);
        headerValues[header.id] = header.value;
    }
    if (state == kHandshake)
        Handshake(header, buffer);
    else
        Dispatch(header.id, buffer);
}

std::uint16_t ClientLink::HeaderValue(std::uint16_t id) const {
    std::lock_guard lock(headerMutex);
    const auto found = headerValues.find(id);
    return found == headerValues.end() ? 0 : found->second;
}

void ClientLink::Handshake(const Header& header, ByteBuffer& message) {
    if (header.id != ClientMessages::kHandshake) {
        Close();  // not our client: it is not served
        return;
    }
    std::uint16_t clientVersion = 1;
    if (message.Remaining() >= 2) message.ReadU16(clientVersion);
    if (clientVersion > kLauncherProtocol) {
        host.RaiseFatalError("zel_bad_version", 21);
        return;
    }
    ClientMessages::HandshakeFields fields;
    fields.useDefaultSettings = HexPreference("use_default_settings", 0) == 1;
    if (fields.useDefaultSettings) host.SetPreference("use_default_settings", "0");
    fields.cacheFolder = FolderPreference("cache_folder", host.DefaultCacheFolder());
    fields.userFolder = FolderPreference("user_folder", host.DefaultUserFolder());
    fields.title = host.WindowTitle();
    fields.minWidth = host.ConfigInt("applet_minwidth", 500);
    fields.minHeight = host.ConfigInt("applet_minheight", 300);
    fields.maxWidth = host.ConfigInt("applet_maxwidth", 3840);
    fields.maxHeight = host.ConfigInt("applet_maxheight", 2160);
    fields.preferredWidth = host.ConfigInt("window_preferredwidth", 1024);
    fields.preferredHeight = host.ConfigInt("window_preferredheight", 768);
    fields.positionRecord = PositionRecord();
    Send(ClientMessages::HandshakeReply(fields, header.value, ProtocolVersion()));
    linkState = kReady;
    if (CloseRequested()) {
        host.Process().StartKillTimer();
        Send(ClientMessages::Plain(ClientMessages::kCloseClient, ProtocolVersion()));
    } else {
        SendTitle();
    }
}

std::vector<std::uint8_t> ClientLink::PositionRecord() {
    std::vector<std::uint8_t> record = host.LoadClientPosition();
    if (!record.empty()) return record;
    if (!host.SettingExists(std::string(kLegacyFrame) + "/flags")) return {};
    long long values[7];
    const char* names[7] = {"flags", "max_x", "max_y", "normal_l", "normal_t", "normal_r", "normal_b"};
    for (int i = 0; i < 7; ++i) {
        const auto value = host.ReadSettingInt(std::string(kLegacyFrame) + "/" + names[i]);
        if (!value) return {};
        values[i] = *value;
    }
    return ClientMessages::LegacyPositionRecord(values[0], values[1], values[2], values[3], values[4], values[5],
                                                values[6]);
}

std::string ClientLink::FolderPreference(const std::string& key, const std::string& fallback) {
    if (const auto value = host.GetPreference(key)) return *value;
    host.SetPreference(key, fallback);
    return fallback;
}

long long ClientLink::HexPreference(const std::string& key, long long fallback) {
    const auto value = host.GetPreference(key);
    if (!value) return fallback;
    return std::strtoll(value->c_str(), nullptr, 16);
}

void ClientLink::Dispatch(std::uint16_t id, ByteBuffer& message) {
    FieldReader reader(message);
    switch (id) {
    case kPing: reader.U64(); break;
    case kWindowUp:
        clientWindow = true;
        host.HideLauncherWindow();  // before the answer, so the client sees the window gone
        SendQuitAnswer(1);
        break;
    case kConfirmBegins:
        if (!confirmPeriod) {
            confirmPeriod = true;
            confirmSeen = true;
        }
        break;
    case kConfirmEnds: confirmPeriod = false; break;
    case kSkipped: reader.U8(); break;
    case kStopKillTimer:
        host.Process().StopKillTimer();
        killTimerStopped = true;
        break;
    case kProgress: OnProgress(message); break;
    case kMoveError: OnMoveError(message); break;
    case kMovesBegin: host.BeginFileMoves(); break;
    case kMoveQueued: {
        const std::string source = reader.String();
        const std::string target = reader.String();
        if (!reader.Short()) host.QueueFileMove(source, target);
        break;
    }
    case kMoveResult: {
        const int runtimeError = reader.U16();
        const int windowsError = reader.U16();
        const std::string source = reader.String();
        const std::string target = reader.String();
        if (!reader.Short()) host.OnFileMoveResult(runtimeError, windowsError, source, target);
        break;
    }
    case kMovesEnd: host.EndFileMoves(); break;
    case kFolderSizes: {
        const std::uint64_t cache = reader.U64();
        const std::uint64_t user = reader.U64();
        if (!reader.Short()) {
            cacheFolderBytes = cache;
            userFolderBytes = user;
        }
        break;
    }
    case kRestartKillTimer: host.Process().RestartKillCountdown(); break;
    case kProblem:
        if (reader.U8() == 1)
            ++problemsFlagOne;
        else
            ++problemsOther;
        break;
    case kPosition: OnPosition(message); break;
    case kOpenOptions: host.ShowOptionsDialog(); break;
    case kOpenTerms: OpenConfiguredLink("termsurl"); break;
    case kOpenPrivacy: OpenConfiguredLink("privacyurl"); break;
    case kQuit: RequestQuit(); break;
    default: break;  // not ours to answer
    }
}

void ClientLink::OnProgress(ByteBuffer& message) {
    FieldReader reader(message);
    float percent = reader.Float();
    if (reader.Short() || !std::isfinite(percent)) return;
    percent = std::fmin(std::fmax(percent, 0.0f), 100.0f);
    loadingPercent = static_cast<int>(percent);
    host.SetLauncherProgress(static_cast<int>(percent * 1000.0f), 100000);
}

void ClientLink::OnMoveError(ByteBuffer& message) {
    FieldReader reader(message);
    const std::uint8_t kind = reader.U8();
    std::string text;
    if (kind == 0) {
        text = "Error: " + reader.String();
    } else if (kind == 1) {
        const int error = reader.U16();
        const std::string source = reader.String();
        const std::string target = reader.String();
        std::string errorText;
        FormatErrno(error, errorText);
        text = FormatConfigText(host.ConfigMessage("zel_cannot_move_file_to_file"), {source, target}) + "\n\n" +
               errorText;
    }
    host.ShowError(ClientMessages::CutUtf8(text, kMaxErrorText));
}

void ClientLink::OnPosition(ByteBuffer& message) {
    FieldReader reader(message);
    const auto x = static_cast<std::int16_t>(reader.U16());
    const auto y = static_cast<std::int16_t>(reader.U16());
    const std::uint16_t length = reader.U16();
    const std::vector<std::uint8_t> record = reader.Bytes(length);
    if (reader.Short()) return;
    host.SetDialogAnchor(x, y);
    host.StoreClientPosition(record);
}

void ClientLink::OpenConfiguredLink(const std::string& key) {
    const std::string url = host.ConfigString(key);
    if (HasHttpScheme(url)) host.OpenUrl(url);
}

void ClientLink::RequestQuit() {
    if (!host.IsUiThread()) {
        std::weak_ptr<bool> token = alive;
        host.PostToUi([this, token] {
            if (token.lock()) RequestQuit();
        });
        return;
    }
    if (!host.Process().Running()) {
        host.ExitLauncher();
        return;
    }
    if (closeTime != 0) {
        // Asked before: give the client a second, then let the kill timer act.
        quitBusy = true;
        if (BothHoldHandles() && host.NowMs() - closeTime <= kQuitRepeatMs) return;
        host.Process().StartKillTimer();
        return;
    }
    if (quitBusy) return;
    quitBusy = true;
    if (host.FileMovesRunning()) {
        quitBusy = false;  // quitting waits for the moves
        return;
    }
    if (!host.StartedBySteam() && !ConfirmSeen() && ProblemCount() > 0) host.ShowGraphicsPrompt(false);
    if (LinkState() == kReady && BothHoldHandles() && ConfirmPeriod() && HexPreference("confirm_quit", 1) == 1) {
        if (!host.ConfirmQuitDialogOpen()) host.OpenConfirmQuitDialog();
        quitBusy = false;
        return;
    }
    if (RequestClientClose()) {
        const std::int64_t now = host.NowMs();
        closeTime = now != 0 ? now : 1;
        return;
    }
    host.CloseLauncherWindow();
}

bool ClientLink::RequestClientClose() {
    closeRequested = true;
    if (LinkState() != kReady) return false;
    host.Process().StartKillTimer();  // runs even when the write fails
    return Send(ClientMessages::Plain(ClientMessages::kCloseClient, ProtocolVersion()));
}

bool ClientLink::SendQuitAnswer(std::uint8_t answer) {
    if (LinkState() != kReady) return false;
    return Send(ClientMessages::QuitAnswer(answer, ProtocolVersion()));
}

bool ClientLink::SendTitle() {
    return Send(ClientMessages::Title(host.ConfigString("title"), host.MenuTexts(), ProtocolVersion()));
}

bool ClientLink::SendMoveFolders(const std::string& cacheFolder, const std::string& userFolder) {
    return Send(ClientMessages::MoveFolders(cacheFolder, userFolder, ProtocolVersion()));
}

bool ClientLink::RequestFolderSizes() {
    return Send(ClientMessages::Plain(ClientMessages::kFolderSizesWanted, ProtocolVersion()));
}
