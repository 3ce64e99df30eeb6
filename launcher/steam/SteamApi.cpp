#include "launcher/steam/SteamApi.h"

#include "libs/platform/SharedLibrary.h"

namespace kv {

namespace {

template <typename Fn>
bool Bind(const SharedLibrary& library, const char* name, Fn& entry) {
    entry = reinterpret_cast<Fn>(library.Symbol(name));
    return entry != nullptr;
}

}  // namespace

bool LoadSteamEntryPoints(const SharedLibrary& library, SteamEntryPoints& e) {
    const auto& n = kSteamEntryPointNames;
    return Bind(library, n[0], e.init) && Bind(library, n[1], e.shutdown) && Bind(library, n[2], e.registerCallback) &&
           Bind(library, n[3], e.unregisterCallback) && Bind(library, n[4], e.getUser) &&
           Bind(library, n[5], e.findOrCreateUserInterface) && Bind(library, n[6], e.contextInit) &&
           Bind(library, n[7], e.getAppInstallDir) && Bind(library, n[8], e.getLaunchCommandLine) &&
           Bind(library, n[9], e.getCurrentGameLanguage) && Bind(library, n[10], e.clearRichPresence) &&
           Bind(library, n[11], e.setRichPresence) && Bind(library, n[12], e.requestCurrentStats);
}

}  // namespace kv
