#pragma once
#include "BuildConfig.h"
#include "launcher/services/SelfUpdate.h"
#include "launcher/update/UpdateAnswer.h"
#include "libs/platform/ChildProcess.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kv {

class ConfigView;
class HttpRequest;
class SetupFileSink;
class LauncherExit;
class LauncherStatus;
class PlayerDialogs;
class PreferencesView;

// What the self-update is started with.
struct UpdateSettings {
    // The setup program is saved under its "launcher/update" folder.
    std::string defaultCacheFolder;
    // The setup program when the document names none.
    std::string setupDefaultUrl = std::string("https://") + KV_CONTENT_HOST + "/downloads/windows/Kelvane-Setup.exe";
    // The most bytes a setup program may have.
    uint64_t setupMaxBytes = 512ull * 1024 * 1024;
    // Tests only: a PEM file of extra trusted certificates for the setup
    // download (the stand-in server's); empty: the system's alone.
    std::string trustedCertificates;
};

// The parts the self-update reaches, each through the narrow service it offers.
struct UpdateServices {
    const ConfigView& config;  // the offered version, where its setup program comes from
    const PreferencesView& texts;
    LauncherStatus& window;
    PlayerDialogs& dialogs;  // the update dialog
    LauncherExit& exit;      // a declined update ends the launcher
    UpdateAnswer& answer;    // where the update dialog answers
};

// The launcher's self-update, stepped by the launch thread: the offer once a
// run, then the setup program fetched over https from the maker's domain (or
// taken from a local file the document names), streamed to disk and put in
// place whole, and started by path with its switches; the launch waits for it to end and goes on. Nothing
// on that road is reported to the player: a failure goes on with this launcher.
class LauncherUpdate : public SelfUpdate {
public:
    // settings is read once the launch runs: its owner may fill it until then.
    LauncherUpdate(const UpdateSettings& settings, UpdateServices services);
    ~LauncherUpdate() override;
    LauncherUpdate(const LauncherUpdate&) = delete;
    LauncherUpdate& operator=(const LauncherUpdate&) = delete;

    bool Offered(const std::vector<std::string>& documentHops) const override;
    void ClearEarlierUpdate() override;
    LaunchState Step(LaunchState state) override;
    void CancelDownload() override;
    void Stop() override;

    // How long one step of the download or of the setup program's run waits
    // before the launch thread looks at its stop flag again.
    static constexpr int kWaitMs = 50;

private:
    LaunchState Offer();
    LaunchState StartDownload();
    LaunchState PollDownload();
    LaunchState Save();
    void DropDownload();
    LaunchState RunSetup();
    LaunchState WaitForSetup();
    std::string UpdateFolder() const;
    void ShowProgress(int64_t done, int64_t total);

    const UpdateSettings& settings;
    const UpdateServices services;

    // Launch thread only. setupPath is set only by this run's own download or
    // a local file its document names, so a setup program left from an
    // earlier run is never started.
    bool offerOpen = true;  // the update is offered once a run
    std::shared_ptr<HttpRequest> request;
    std::unique_ptr<SetupFileSink> setupFile;  // what request streams the setup program into
    std::string setupPath;
    ChildProcess setupProcess;  // left running when the launcher ends
    int64_t shownShare = -1;    // of the download, over 10000
};

}  // namespace kv
