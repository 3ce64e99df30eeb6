#pragma once
#include <memory>
#include <mutex>
#include <string>

#include "launcher/steam/RichPresenceTable.h"
#include "launcher/steam/SteamApi.h"
#include "launcher/steam/SteamAppLanguage.h"
#include "launcher/steam/SteamAuthTicket.h"
#include "launcher/steam/SteamLibraryName.h"
#include "launcher/steam/SteamOverlayWatcher.h"
#include "launcher/steam/SteamStatsCallbacks.h"
#include "libs/platform/SharedLibrary.h"

namespace kv {

// Whether the launcher was started by Steam.
enum class SteamState : int32_t {
    NoLibrary = 0,  // Steam's library is not beside the launcher
    Started = 1,
    Failed = 2,  // the library is there but Steam did not start
};

// True when Steam's library lies as a file in folder.
bool SteamDllPresent(const std::string& folder);

// Starts Steam when its library lies beside the launcher, and reads what the
// launcher takes from it: the install folder, the launch command line and the
// game language. The library is loaded by its absolute path; a library that
// cannot be loaded or lacks an entry point counts as a failed start. Any
// thread may call; calls are serialised.
class SteamSupport {
public:
    // libraryFolder: the executable's folder (never the working folder).
    explicit SteamSupport(std::string libraryFolder);
    ~SteamSupport();
    SteamSupport(const SteamSupport&) = delete;
    SteamSupport& operator=(const SteamSupport&) = delete;

    // True when Steam runs; once it has, true at once. Makes no Steam call when
    // the library is absent.
    bool Init();
    bool Initialised() const;
    // Why the library could not be used; empty when it could or was absent.
    std::string LoadError() const;

    // Empty when Steam is not initialised or names nothing usable.
    std::string AppInstallDir();
    std::string LaunchCommandLine();
    // The launcher's language code of Steam's game language; empty when unmapped.
    std::string GameLanguageCode();

    // Shuts Steam down (first), then unregisters and frees the parts in the
    // reverse order of their making. The destructor does it too.
    void Shutdown();

private:
    SteamInterfaces Interfaces();
    void LoadLibrary();
    void CreateParts();

    mutable std::mutex mutex;
    std::string libraryFolder;
    SharedLibrary library;
    SteamEntryPoints api;
    std::string loadError;
    bool initialised = false;
    SteamContextInitData contextData;
    std::unique_ptr<SteamOverlayWatcher> overlay;
    std::unique_ptr<SteamAuthTicket> ticket;
    std::unique_ptr<SteamAppLanguage> language;
    std::unique_ptr<RichPresenceTable> richPresence;
    std::unique_ptr<SteamStatsCallbacks> stats;
};

}  // namespace kv
