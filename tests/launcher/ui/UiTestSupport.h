#pragma once
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <wx/image.h>

#include "launcher/ui/LauncherWindowHost.h"

// Defined (returning true) by the test programs that need the X display; the others
// get the UI library's base only.
bool UiTestNeedsDisplay();

// Runs the UI library's events until done() holds or the time is up; false on time-out.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10));

// The whole X screen as an image (through ImageMagick's import); invalid on failure.
wxImage CaptureScreen();

// Reads a pixel as "rrggbb".
std::string PixelHex(const wxImage& image, int x, int y);

// A stand-in for the application, driven by the test.
class FakeHost : public LauncherWindowHost {
public:
    bool StartedBySteam() const override { return steam; }
    bool StopPending() const override { return stopPending; }
    int LaunchState() const override { return launchState; }
    std::optional<std::string> FindMessage(const std::string& key) const override {
        std::lock_guard<std::mutex> lock(mutex);
        const auto found = messages.find(key);
        if (found == messages.end())
            return std::nullopt;
        return found->second;
    }
    std::string LoadingText() const override { return "Loading..."; }
    void RequestQuit() override { ++quitRequests; }
    void ShowOptionsDialog() override { ++optionsRequests; }

    void SetMessage(const std::string& key, const std::string& text) {
        std::lock_guard<std::mutex> lock(mutex);
        messages[key] = text;
    }

    std::atomic<bool> steam{false};
    std::atomic<bool> stopPending{false};
    std::atomic<int> launchState{1};
    std::atomic<int> quitRequests{0};
    std::atomic<int> optionsRequests{0};

private:
    mutable std::mutex mutex;
    std::map<std::string, std::string> messages;
};
