#pragma once
#include <cstdint>
#include <optional>
#include <string>

class wxDialog;
class wxWindow;

// What the graphics-mode prompt asks of the application around it: the
// configuration's texts, the preferences, the graphics check, what the client
// reported, and ending the launcher. The launcher application implements it;
// tests drive the prompt through a host of their own.
class GraphicsPromptHost {
public:
    virtual ~GraphicsPromptHost() = default;

    // A configuration message in UTF-8, its key when the document lacks it.
    virtual std::string Message(const std::string& key) const = 0;
    // The configuration value "zel_gpu_drivers_url", none when missing.
    virtual std::optional<std::string> GpuDriversUrlFormat() const = 0;
    // A built-in text (by number) in the player's language.
    virtual std::string BuiltinText(int index) const = 0;

    virtual std::optional<std::string> GetPreference(const std::string& key) const = 0;
    virtual void SetPreference(const std::string& key, const std::string& value) = 0;

    // LauncherApp::CheckGpu: 1, 2 or 99; makes SystemInfo exist.
    virtual uint32_t CheckGpu() = 0;

    // What the client link recorded: its last loading percent, its two problem
    // counters, whether it entered the confirm-quit period, whether its kill
    // timer was stopped, and the handshake's header value (none without handshake).
    virtual int32_t ClientLoadingPercent() const = 0;
    virtual uint32_t ClientProblemCount() const = 0;
    virtual uint32_t ClientProblemCount2() const = 0;
    virtual bool ClientConfirmSeen() const = 0;
    virtual bool ClientKillTimerStopped() const = 0;
    virtual std::optional<uint16_t> ClientHandshakeHeader() const = 0;

    // The window dialogs are parented to: the overlay frame when the loading
    // window has one, else the loading window, else none.
    virtual wxWindow* DialogParent() const = 0;
    // Places a dialog near the client's anchor point.
    virtual void PlaceDialog(wxDialog& dialog) = 0;
    // Opens an http or https address in the player's browser.
    virtual void OpenBrowser(const std::string& url) = 0;
    // Ends the launcher: destroys every window and dialog, leaves the main loop.
    virtual void ExitLauncher() = 0;
};
