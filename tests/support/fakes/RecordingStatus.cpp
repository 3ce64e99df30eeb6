/*
 * Logs each window call; progress values are also kept in call order under a mutex for Progress().
 */
#include "support/fakes/RecordingStatus.h"

namespace kv {

void RecordingStatus::SetStatusText(const std::string& text) {
    log.Record("Window.SetStatusText " + text);
}

void RecordingStatus::SetStatusKey(const std::string& key) {
    log.Record("Window.SetStatusKey " + key);
}

void RecordingStatus::SetProgress(int64_t done, int64_t total) {
    {
        std::lock_guard lock(mutex);
        progress.emplace_back(done, total);
    }
    // Logged as done/total, so SetProgress(3, 10) reads "Window.SetProgress 3/10".
    log.Record("Window.SetProgress " + std::to_string(done) + "/" + std::to_string(total));
}

void RecordingStatus::Show(bool show) {
    log.Record(std::string("Window.Show ") + (show ? "true" : "false"));
}

void RecordingStatus::Close() {
    log.Record("Window.Close");
}

std::vector<std::pair<int64_t, int64_t>> RecordingStatus::Progress() const {
    std::lock_guard lock(mutex);
    // Returned by value, so the caller may read it while other threads keep setting progress.
    return progress;
}

}  // namespace kv
