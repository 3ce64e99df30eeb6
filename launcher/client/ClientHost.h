#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class ClientLink;
class ClientProcess;

// What ClientLink and ClientProcess need of the application around them.
// LauncherApp implements it; tests drive the two classes through a fake.
// Every call comes on the UI thread unless its comment says otherwise.
class ClientHost {
public:
    virtual ~ClientHost() = default;

    // --- threads (any thread) ---
    // Runs call on the UI thread, after every call posted before it.
    virtual void PostToUi(std::function<void()> call) = 0;
    virtual bool IsUiThread() = 0;
    // Milliseconds on a steady clock since the process started.
    virtual std::int64_t NowMs() = 0;

    // --- the application's parts ---
    virtual ClientProcess& Process() = 0;  // any thread
    virtual ClientLink* Link() = 0;        // the client link, or null (any thread)
    virtual bool StartedBySteam() = 0;     // any thread

    // --- preferences (PreferencesStore) ---
    virtual std::optional<std::string> GetPreference(const std::string& key) = 0;
    virtual void SetPreference(const std::string& key, const std::string& value) = 0;
    // The default folders after ComputeDefaultFolders.
    virtual std::string DefaultCacheFolder() = 0;
    virtual std::string DefaultUserFolder() = 0;

    // --- configuration (ConfigStore) and texts ---
    virtual std::string WindowTitle() = 0;                         // the title with its branch suffixes
    virtual std::string ConfigString(const std::string& key) = 0;  // empty when missing (any thread)
    virtual long long ConfigInt(const std::string& key, long long fallback) = 0;
    virtual std::string ConfigMessage(const std::string& key) = 0;  // the message, or the key (any thread)
    // "Options", "Quit", "Terms and Conditions", "Privacy Policy" in the player's language.
    virtual std::array<std::string, 4> MenuTexts() = 0;

    // --- the UI library's configuration (wxConfig) ---
    // The stored "client_position" record, base64-decoded; empty when absent
    // or undecodable.
    virtual std::vector<std::uint8_t> LoadClientPosition() = 0;
    // Stores the record as "client_position" (base64).
    virtual void StoreClientPosition(const std::vector<std::uint8_t>& record) = 0;
    // True when an absolute path such as "/Persistent_Options/Launcher/frame/flags"
    // exists as a group or an entry.
    virtual bool SettingExists(const std::string& path) = 0;
    // An integer entry under an absolute path; nullopt when missing.
    virtual std::optional<long long> ReadSettingInt(const std::string& path) = 0;

    // --- the application's requests ---
    // Requested launch state 17, then the fatal error with its code.
    virtual void RaiseFatalError(const std::string& messageKey, unsigned code) = 0;
    virtual void ExitLauncher() = 0;
    virtual void SetExitCode(int code) = 0;  // any thread: the launch and "WaitForClient" threads
    virtual void ShowError(const std::string& text) = 0;
    virtual void ShowGraphicsPrompt(bool afterClient) = 0;
    virtual void ShowOptionsDialog() = 0;
    virtual void SetDialogAnchor(int x, int y) = 0;
    virtual void OpenUrl(const std::string& url) = 0;

    // --- the launcher window ---
    virtual void HideLauncherWindow() = 0;
    virtual void SetLauncherProgress(int numerator, int denominator) = 0;
    // Shows and raises the window with progress 0 over 100 and the status text.
    virtual void ShowLauncherMessage(const std::string& text) = 0;
    virtual void CloseLauncherWindow() = 0;
    // The confirm-quit dialog (opened without waiting).
    virtual bool ConfirmQuitDialogOpen() = 0;
    virtual void OpenConfirmQuitDialog() = 0;

    // --- file moves (FileMoveBatch) ---
    virtual void BeginFileMoves() = 0;
    virtual void QueueFileMove(const std::string& source, const std::string& target) = 0;
    virtual void OnFileMoveResult(int runtimeError, int windowsError, const std::string& source,
                                  const std::string& target) = 0;
    virtual void EndFileMoves() = 0;
    // A batch has begun and is not complete: quitting waits.
    virtual bool FileMovesRunning() = 0;
};
