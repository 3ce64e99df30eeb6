#pragma once
#include "launcher/settings/BuiltinText.h"
#include "launcher/client/ClientHost.h"
#include "launcher/client/ClientLink.h"
#include "launcher/client/ClientProcess.h"
#include "launcher/graphics/GraphicsPromptHost.h"
#include "launcher/app/CommandLineOptions.h"
#include "launcher/clientfiles/LaunchClientFiles.h"
#include "launcher/launch/LaunchHost.h"
#include "launcher/launch/LauncherTask.h"
#include "launcher/app/ModalExitGate.h"
#include "launcher/app/PendingErrorSlot.h"
#include "launcher/settings/PreferencesStore.h"
#include "launcher/ui/LauncherWindowHost.h"

#include <wx/app.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class wxDialog;
class wxWindow;

// The application object: owns everything long-lived of the launch side, starts
// the launch thread and the client link, and ends the launcher. Every fatal
// error ends up here as a PendingError; the first one is shown once on the UI
// thread, after which the launcher exits with its code (later ones are dropped).
class LauncherApp : public wxApp,
                    public LaunchHost,
                    public ClientHost,
                    public LauncherWindowHost,
                    public GraphicsPromptHost {
public:
    LauncherApp();
    ~LauncherApp() override;

    bool OnInit() override;
    int OnRun() override;
    int OnExit() override;

    void ParseArguments();
    void CreateConfig();

    // Requests of the windows and the other threads.
    void PlaceDialog(wxDialog* dialog);
    void PlaceDialog(wxDialog& dialog) override { PlaceDialog(&dialog); }
    wxWindow* DialogParent() const override;
    void ShowError(const std::string& key) override;
    void ShowInfo(const std::string& key);
    void SetFatalError(const std::string& message, uint32_t code, int32_t subCode,
                       const ErrorPair& pair, const std::string& path) override;
    void ShowErrorRecord();
    void ExitLauncher() override;
    void SendQuitAnswer(uint8_t answer);

    // The name of the UI library's configuration for an instance slot.
    static std::string ConfigName(int32_t slot);
    // The process status a code shows as on Linux: its low 8 bits (-1 is 255).
    static int ProcessStatus(int32_t code);
    // Where the fatal message box's text is also written when the environment
    // variable of this name is set (tests read it; it changes nothing else).
    static constexpr const char* kFatalTextFileVariable = "KV_TEST_FATAL_TEXT_FILE";
    // The fatal error of a launcher whose loading window cannot be made (its skin
    // is missing or broken): without the window the launch would never run.
    static constexpr uint32_t kNoWindowFatalCode = 20;
    static constexpr const char* kNoWindowText = "Error: the launcher window could not be created.";
    // How long the end of the launcher waits for a client that still runs.
    static constexpr int kClientExitWaitMs = 3000;

    // LaunchHost
    bool LauncherWindowExists() const override;
    void SetStatusText(const std::string& text) override;
    void SetStatusKey(const std::string& key) override;
    void SetProgress(int64_t done, int64_t total) override;
    std::string BuiltinText(int index) const override;
    std::string ConfigUri() const override { return configUri; }
    bool StartedBySteam() const override { return steamState == 1; }
    void LoadPreferences() override;
    bool GetPreference(const std::string& name, std::string& value) const override;
    void SetPreference(const std::string& name, const std::string& value) override;
    std::string DefaultCacheFolder() override;
    std::string DefaultUserFolder() override;
    uint32_t GetGraphicsMode() override;
    void SetExitCode(int32_t code) override { exitCode = code; }
    bool ClientCloseRequested() const override;
    int32_t LaunchClient(const std::string& executable, const ArgumentList& arguments,
                         const std::string& commandLine) override;
    bool ShowUpdateDialog() override;
    void StartClientDownloads() override;
    bool AllDownloadsDone() const override;
    void DownloadProgress(uint64_t& done, uint64_t& total) const override;
    bool OtherLauncherRunning() const override;

    // ClientHost
    void PostToUi(std::function<void()> call) override;
    bool IsUiThread() override;
    std::int64_t NowMs() override;
    ClientProcess& Process() override { return clientProcess; }
    ClientLink* Link() override { return linkPointer.load(); }
    bool StartedBySteam() override { return steamState == 1; }
    std::optional<std::string> GetPreference(const std::string& key) override;
    std::string WindowTitle() override { return task.config.WindowTitle(); }
    std::string ConfigString(const std::string& key) override { return task.config.GetString(key.c_str()); }
    long long ConfigInt(const std::string& key, long long fallback) override;
    std::string ConfigMessage(const std::string& key) override { return task.config.Message(key); }
    std::array<std::string, 4> MenuTexts() override;
    std::vector<std::uint8_t> LoadClientPosition() override;
    void StoreClientPosition(const std::vector<std::uint8_t>& record) override;
    bool SettingExists(const std::string& path) override;
    std::optional<long long> ReadSettingInt(const std::string& path) override;
    void RaiseFatalError(const std::string& messageKey, unsigned code) override;
    void ShowGraphicsPrompt(bool afterClient) override;
    void ShowOptionsDialog() override;
    void SetDialogAnchor(int x, int y) override;
    void OpenUrl(const std::string& url) override;
    void HideLauncherWindow() override;
    void SetLauncherProgress(int numerator, int denominator) override;
    void ShowLauncherMessage(const std::string& text) override;
    void CloseLauncherWindow() override;
    bool ConfirmQuitDialogOpen() override;
    void OpenConfirmQuitDialog() override;
    void BeginFileMoves() override;
    void QueueFileMove(const std::string& source, const std::string& target) override;
    void OnFileMoveResult(int runtimeError, int windowsError, const std::string& source,
                          const std::string& target) override;
    void EndFileMoves() override;
    bool FileMovesRunning() override;

    // LauncherWindowHost
    bool StopPending() const override { return task.requestedState == kStateFinished; }
    int LaunchState() const override { return task.CurrentState(); }
    std::optional<std::string> FindMessage(const std::string& key) const override;
    std::string LoadingText() const override { return BuiltinText(kTextLoading); }
    void RequestQuit() override;
    std::vector<DriverWarningRun> DriverAgeWarning() override;

    // GraphicsPromptHost
    std::string Message(const std::string& key) const override { return task.config.Message(key); }
    std::optional<std::string> GpuDriversUrlFormat() const override;
    std::optional<std::string> GetPreference(const std::string& key) const override;
    uint32_t CheckGpu() override;
    int32_t ClientLoadingPercent() const override;
    uint32_t ClientProblemCount() const override;
    uint32_t ClientProblemCount2() const override;
    bool ClientConfirmSeen() const override;
    bool ClientKillTimerStopped() const override;
    std::optional<uint16_t> ClientHandshakeHeader() const override;
    void OpenBrowser(const std::string& url) override { OpenUrl(url); }

    PendingErrorSlot pendingError;
    int32_t instanceSlot = -1;
    LauncherTask task;
    LaunchClientFiles clientFiles{task, *this};  // after the task: its jobs use it
    PreferencesStore preferences;
    ClientProcess clientProcess;
    std::unique_ptr<ClientLink> clientLink;
    CommandLineOptions options;
    std::string configUri;
    uint32_t steamState = 0;  // 0 no Steam library, 1 started by Steam, 2 library there, Steam did not start
    std::atomic<int32_t> anchorX{0};
    std::atomic<int32_t> anchorY{0};
    std::atomic<int32_t> exitCode{0};
    std::atomic<uint32_t> graphicsMode{0};

private:
    bool CreateLauncherWindow();
    int ShowModalBox(wxDialog& dialog);
    void ShowFatalBox(const PendingError& record);
    void ExitNow();

    std::atomic<ClientLink*> linkPointer{nullptr};  // what other threads read of clientLink
    ModalExitGate exitGate;  // UI thread only
    std::atomic<bool> windowAlive{false};  // the launcher window exists and is not being destroyed
};

// The application, set by OnInit for the windows and dialogs; null before.
LauncherApp* TheLauncherApp();
