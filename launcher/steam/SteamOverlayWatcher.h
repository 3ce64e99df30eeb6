#pragma once
#include <functional>

#include "launcher/steam/SteamCallback.h"

namespace kv {

// Steam's overlay opening or closing (callback 331).
class SteamOverlayWatcher : public SteamCallback {
public:
    static constexpr int32_t kCallbackId = 331;

    SteamOverlayWatcher() : SteamCallback(kCallbackId) {}

    // Stores the active flag (the record's first byte) and passes it on.
    void Run(const uint8_t* record, size_t size) override;
    bool Active() const { return active; }

    // Told of each change; the launcher sets none.
    std::function<void(bool)> onChange;

private:
    bool active = false;
};

}  // namespace kv
