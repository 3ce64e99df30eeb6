#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "launcher/services/LauncherStatus.h"
#include "support/fakes/Recording.h"

namespace kv {

// The loading window's status as the parts set it, from any thread: logged as
// "Window.<member> <arguments>", the progress also kept in order.
class RecordingStatus : public LauncherStatus, public Recording {
public:
    using Recording::Recording;
    bool WindowExists() const override { return exists; }
    void SetStatusText(const std::string& text) override;
    void SetStatusKey(const std::string& key) override;
    void SetProgress(int64_t done, int64_t total) override;
    void Show(bool show) override;
    void Close() override;

    // Each SetProgress call's done and total.
    std::vector<std::pair<int64_t, int64_t>> Progress() const;

    std::atomic<bool> exists{true};

private:
    mutable std::mutex mutex;
    std::vector<std::pair<int64_t, int64_t>> progress;
};

}  // namespace kv
