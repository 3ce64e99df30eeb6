#pragma once
#include <cstdint>
#include <string>

namespace kv {

// The loading window as the other threads see it: its status line, its
// progress bar and whether it is shown. Every call may come from any thread
// and does nothing once the window is gone.
class LauncherStatus {
public:
    virtual ~LauncherStatus() = default;
    // The launch runs only while the window exists.
    virtual bool WindowExists() const = 0;
    virtual void SetStatusText(const std::string& text) = 0;
    // The configuration's message of that key, when the key exists.
    virtual void SetStatusKey(const std::string& key) = 0;
    virtual void SetProgress(int64_t done, int64_t total) = 0;
    // Shows and raises the window, or hides it.
    virtual void Show(bool show) = 0;
    // Destroys the window (the launch then stops stepping).
    virtual void Close() = 0;
};

}  // namespace kv
