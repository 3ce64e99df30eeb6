/*
 * Forwards the launch's status, progress and show requests to the static LauncherWindow entry
 * points, and keeps in windowAlive whether the window still counts as existing for the launch.
 * Close clears that flag at once, then ends any nested loops before destroying the window.
 */
#include "launcher/ui/LauncherWindowStatus.h"

namespace kv {

LauncherWindowStatus::LauncherWindowStatus(UiThread& ui) : calls(ui) {}

bool LauncherWindowStatus::Create(const LauncherWindow::Services& services) {
    // Through the one function that applies the launcher's rules to the skin
    // (under Steam no Settings button).
    if (CreateLauncherWindow(services) == nullptr)
        return false;
    // Set only after the window was made, so WindowExists stays false when the skin document
    // fails.
    windowAlive = true;
    return true;
}

void LauncherWindowStatus::MarkGone() {
    windowAlive = false;
}

bool LauncherWindowStatus::WindowExists() const {
    // Both must hold: the flag turns false before the deferred Destroy runs, and Exists turns
    // false if the toolkit destroys the window itself.
    return windowAlive && LauncherWindow::Exists();
}

void LauncherWindowStatus::SetStatusText(const std::string& text) {
    LauncherWindow::SetStatusText(text);
}

void LauncherWindowStatus::SetStatusKey(const std::string& key) {
    LauncherWindow::SetStatusKey(key);
}

void LauncherWindowStatus::SetProgress(int64_t done, int64_t total) {
    LauncherWindow::ReportProgress(done, total);
}

void LauncherWindowStatus::Show(bool show) {
    LauncherWindow::ShowFromAnyThread(show);
}

void LauncherWindowStatus::Close() {
    if (!calls.OnUiThread()) {
        calls.Post([this] { Close(); });
        return;
    }
    windowAlive = false;
    unwinder.EndLoopsThen([] {
        if (LauncherWindow* window = LauncherWindow::Get())
            window->Destroy();
    });
}

}  // namespace kv
