/*
 * Tracks whether this object is registered with Steam's library, so that unregistering happens
 * only after a registration and at most once for each one.
 */
#include "launcher/steam/SteamCallback.h"

#include "launcher/steam/SteamApi.h"

namespace kv {

void SteamCallback::Register(const SteamEntryPoints& api) {
    api.registerCallback(this, id);
    registered = true;
}

void SteamCallback::Unregister(const SteamEntryPoints& api) {
    if (!registered)
        return;
    api.unregisterCallback(this);
    registered = false;
}

}  // namespace kv
