#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "launcher/services/ClientFileDownloads.h"

namespace kv {

// Client files that are all in place at once, in installFolder.
class InstantClientFiles : public ClientFileDownloads {
public:
    std::optional<std::string> Start(uint32_t, int32_t, std::function<void()> onReady) override {
        onReady();
        return installFolder;
    }
    bool AllEnded() const override { return true; }
    void Progress(uint64_t& done, uint64_t& total) const override { done = total = 0; }
    void RequestStop() override {}

    std::string installFolder;
};

}  // namespace kv
