/*
 * Binds each of Steam's exported functions by name into the matching member of the entry-point
 * struct.
 */
#include "launcher/steam/SteamApi.h"

#include "libs/platform/SharedLibrary.h"

namespace kv {

bool LoadSteamEntryPoints(const SharedLibrary& library, SteamEntryPoints& e) {
    const auto& n = kSteamEntryPointNames;
    // n[i] must follow the member order of SteamEntryPoints. The && chain stops at the first
    // failed Bind, so the members after it are not bound.
    return library.Bind(n[0], e.init) && library.Bind(n[1], e.shutdown) && library.Bind(n[2], e.registerCallback) &&
           library.Bind(n[3], e.unregisterCallback) && library.Bind(n[4], e.getUser) &&
           library.Bind(n[5], e.findOrCreateUserInterface) && library.Bind(n[6], e.contextInit) &&
           library.Bind(n[7], e.getAppInstallDir) && library.Bind(n[8], e.getLaunchCommandLine) &&
           library.Bind(n[9], e.getCurrentGameLanguage) && library.Bind(n[10], e.clearRichPresence) &&
           library.Bind(n[11], e.setRichPresence) && library.Bind(n[12], e.requestCurrentStats);
}

}  // namespace kv
