// Feeds client messages to ClientLink as the UI thread handles them: the input
// is a run of frames (16-bit little-endian length, then the payload), the first
// answered as the handshake.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>

#include "launcher/client/ClientHost.h"
#include "launcher/client/ClientLink.h"
#include "launcher/client/ClientProcess.h"

namespace {

class QuietHost : public ClientHost {
public:
    QuietHost() : process(*this) {}
    void PostToUi(std::function<void()> call) override { queue.push_back(std::move(call)); }
    bool IsUiThread() override { return true; }
    std::int64_t NowMs() override { return 5000; }
    ClientProcess& Process() override { return process; }
    ClientLink* Link() override { return link; }
    bool StartedBySteam() override { return false; }
    std::optional<std::string> GetPreference(const std::string& key) override {
        if (key == "confirm_quit") return std::string("0");
        return std::nullopt;
    }
    void SetPreference(const std::string&, const std::string&) override {}
    std::string DefaultCacheFolder() override { return "/cache"; }
    std::string DefaultUserFolder() override { return "/user"; }
    std::string WindowTitle() override { return "Kelvane"; }
    std::string ConfigString(const std::string& key) override {
        return key == "termsurl" ? "https://example.com/terms" : "";
    }
    long long ConfigInt(const std::string&, long long fallback) override { return fallback; }
    std::string ConfigMessage(const std::string& key) override {
        return key == "zel_cannot_move_file_to_file" ? "%s %n %d %s %x %%" : key;
    }
    std::array<std::string, 4> MenuTexts() override { return {"Options", "Quit", "Terms", "Privacy"}; }
    std::vector<std::uint8_t> LoadClientPosition() override { return position; }
    void StoreClientPosition(const std::vector<std::uint8_t>& record) override { position = record; }
    bool SettingExists(const std::string&) override { return true; }
    std::optional<long long> ReadSettingInt(const std::string&) override { return 3; }
    void RaiseFatalError(const std::string&, unsigned) override {}
    void ExitLauncher() override {}
    void SetExitCode(int) override {}
    void ShowError(const std::string&) override {}
    void ShowGraphicsPrompt(bool) override {}
    void ShowOptionsDialog() override {}
    void SetDialogAnchor(int, int) override {}
    void OpenUrl(const std::string&) override {}
    void HideLauncherWindow() override {}
    void SetLauncherProgress(int, int) override {}
    void ShowLauncherMessage(const std::string&) override {}
    void CloseLauncherWindow() override {}
    bool ConfirmQuitDialogOpen() override { return false; }
    void OpenConfirmQuitDialog() override {}
    void BeginFileMoves() override {}
    void QueueFileMove(const std::string&, const std::string&) override {}
    void OnFileMoveResult(int, int, const std::string&, const std::string&) override {}
    void EndFileMoves() override {}
    bool FileMovesRunning() override { return false; }

    std::deque<std::function<void()>> queue;
    std::vector<std::uint8_t> position;
    ClientLink* link = nullptr;
    ClientProcess process;
};

class FuzzLink : public ClientLink {
public:
    using ClientLink::ClientLink;
    void Connect() { OnConnected(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QuietHost host;
    FuzzLink link(host, 0x1234);
    host.link = &link;
    link.Connect();
    std::size_t at = 0;
    while (at + 2 <= size) {
        std::size_t length = data[at] | data[at + 1] << 8;
        at += 2;
        if (length > size - at) length = size - at;
        if (length > 0) link.HandleMessage(std::span<const std::uint8_t>(data + at, length));
        at += length;
    }
    while (!host.queue.empty()) {  // quit requests re-posted to the UI thread
        auto call = std::move(host.queue.front());
        host.queue.pop_front();
        call();
    }
    host.link = nullptr;
    return 0;
}
