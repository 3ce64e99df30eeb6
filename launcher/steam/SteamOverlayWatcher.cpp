/*
 * Records the overlay's active flag from a callback record and reports it to the listener when one
 * is set.
 */
#include "launcher/steam/SteamOverlayWatcher.h"

namespace kv {

void SteamOverlayWatcher::Run(const uint8_t* record, size_t size) {
    if (size < 1)
        return;
    active = record[0] != 0;
    if (onChange)
        onChange(active);
}

}  // namespace kv
