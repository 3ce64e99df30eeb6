#pragma once
#include <atomic>

#include "launcher/steam/SteamCallback.h"

namespace kv {

struct SteamEntryPoints;

// The three statistics callbacks: received (1101), stored (1102) and
// achievement stored (1103). Only the first does anything.
class SteamStatsCallbacks {
public:
    static constexpr int32_t kReceivedId = 1101;
    static constexpr int32_t kStoredId = 1102;
    static constexpr int32_t kAchievementStoredId = 1103;

    void Register(const SteamEntryPoints& api);
    void Unregister(const SteamEntryPoints& api);
    bool StatsReceived() const { return statsReceived.load(); }

    // UserStatsReceived: the record holds the 64-bit game id, then the 32-bit result.
    class Received : public SteamCallback {
    public:
        explicit Received(std::atomic<bool>& flag) : SteamCallback(kReceivedId), flag(flag) {}
        void Run(const uint8_t* record, size_t size) override;

    private:
        std::atomic<bool>& flag;
    };
    class Ignored : public SteamCallback {
    public:
        explicit Ignored(int32_t id) : SteamCallback(id) {}
        void Run(const uint8_t*, size_t) override {}
    };

    Received& ReceivedCallback() { return received; }

private:
    std::atomic<bool> statsReceived{false};
    Received received{statsReceived};
    Ignored stored{kStoredId};
    Ignored achievementStored{kAchievementStoredId};
};

}  // namespace kv
