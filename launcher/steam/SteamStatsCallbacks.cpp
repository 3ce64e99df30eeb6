/*
 * Registers and unregisters the three statistics callbacks together, in the same order. It decodes
 * the received record's result into the shared flag.
 */
#include "launcher/steam/SteamStatsCallbacks.h"

#include <cstring>

namespace kv {

void SteamStatsCallbacks::Register(const SteamEntryPoints& api) {
    received.Register(api);
    stored.Register(api);
    achievementStored.Register(api);
}

void SteamStatsCallbacks::Unregister(const SteamEntryPoints& api) {
    received.Unregister(api);
    stored.Unregister(api);
    achievementStored.Unregister(api);
}

void SteamStatsCallbacks::Received::Run(const uint8_t* record, size_t size) {
    int32_t result = 0;
    if (size < 12)
        return;
    // The result follows the 8-byte game id; a result of 1 sets the flag, and any other result
    // clears it.
    std::memcpy(&result, record + 8, sizeof result);
    flag.store(result == 1);
}

}  // namespace kv
