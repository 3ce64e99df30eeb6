#pragma once
#include <atomic>

#include "launcher/services/LauncherStatus.h"
#include "launcher/services/UiThread.h"
#include "launcher/ui/LauncherWindow.h"
#include "launcher/ui/LoopUnwinder.h"

namespace kv {

// The loading window as the launch and the client link see it. It keeps whether
// the window exists for the launch: from its creation until it is closed or the
// launcher ends.
class LauncherWindowStatus : public LauncherStatus {
public:
    explicit LauncherWindowStatus(UiThread& ui);

    // Makes and shows the loading window from the program's skin document, once at
    // start-up; false when the document is missing or broken (there is then no
    // window, and the launch cannot run). UI thread.
    bool Create(const LauncherWindow::Services& services);
    // The launcher is ending: the launch stops stepping at its next look.
    void MarkGone();

    bool WindowExists() const override;
    void SetStatusText(const std::string& text) override;
    void SetStatusKey(const std::string& key) override;
    void SetProgress(int64_t done, int64_t total) override;
    void Show(bool show) override;
    // On the UI thread at once, else posted there. Under a nested loop (a box,
    // a chooser of the options dialog, which goes with the window) the loops
    // are ended first and the window goes once they have returned.
    void Close() override;

private:
    UiCalls calls;
    LoopUnwinder unwinder;                 // UI thread only
    std::atomic<bool> windowAlive{false};  // the window exists and is not being destroyed
};

}  // namespace kv
