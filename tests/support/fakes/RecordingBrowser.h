#pragma once
#include <mutex>
#include <string>
#include <vector>

#include "launcher/services/Browser.h"
#include "support/fakes/Recording.h"

namespace kv {

// The addresses the parts would open in the player's browser, from any thread,
// logged as "Browser.Open <url>".
class RecordingBrowser : public Browser, public Recording {
public:
    using Recording::Recording;
    void Open(const std::string& url) override {
        {
            std::lock_guard lock(mutex);
            opened.push_back(url);
        }
        log.Record("Browser.Open " + url);
    }
    std::vector<std::string> Opened() const {
        std::lock_guard lock(mutex);
        return opened;
    }

private:
    mutable std::mutex mutex;
    std::vector<std::string> opened;
};

}  // namespace kv
