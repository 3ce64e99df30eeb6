/*
 * Loads Steam's library from the launcher's folder, starts Steam, and creates the callback objects
 * and readers the launcher uses. Init loads the library and its entry points once, and creates the
 * parts only after api.init succeeds. Each query checks initialised under the same mutex before it
 * touches the parts. Interfaces are fetched afresh on each query through the library's context
 * call, which runs FillInterfaces when its cache is behind. Shutdown undoes Init and clears
 * initialised, so a later Init calls api.init again on the library that is already loaded.
 */
#include "launcher/steam/SteamSupport.h"

#include "libs/files/FileSystem.h"
#include "libs/files/Path.h"

#include "BuildConfig.h"

namespace kv {

namespace {

constexpr SteamAppId kSteamAppId = KV_STEAM_APP_ID;

// Called by the library when the interface cache is behind its own start of Steam.
void FillInterfaces(void* contextPointer) {
    auto* context = static_cast<SteamContext*>(contextPointer);
    const SteamEntryPoints& api = *context->api;
    // All three interfaces are looked up for the same user handle, through the entry points that
    // Interfaces stored in the context.
    const SteamUserHandle user = api.getUser();
    context->interfaces.apps = api.findOrCreateUserInterface(user, kSteamAppsVersion);
    context->interfaces.friends = api.findOrCreateUserInterface(user, kSteamFriendsVersion);
    context->interfaces.userStats = api.findOrCreateUserInterface(user, kSteamUserStatsVersion);
}

}  // namespace

bool SteamDllPresent(const std::string& folder) {
    // An empty folder is refused, so a bare library name is never looked up.
    return !folder.empty() && IsFile(JoinPath(folder, kSteamLibraryName));
}

SteamSupport::SteamSupport(std::string libraryFolder) : libraryFolder(std::move(libraryFolder)) {
    // This is set once, before any context call, so the library can fill the interface cache
    // through it.
    contextData.init = FillInterfaces;
}

SteamSupport::~SteamSupport() {
    // Shutdown returns at once when Steam never started, so destroying an unused object makes no
    // Steam call.
    Shutdown();
}

bool SteamSupport::Init() {
    std::lock_guard lock(mutex);
    if (initialised)
        return true;
    // An absent library leaves loadError empty and makes no Steam call.
    if (!SteamDllPresent(libraryFolder))
        return false;
    LoadLibrary();
    if (!library.IsOpen())
        return false;
    // The parts exist only after a successful start; after a failed start they stay null and every
    // query returns empty.
    initialised = api.init();
    if (initialised)
        CreateParts();
    return initialised;
}

void SteamSupport::LoadLibrary() {
    // A retry after a failed api.init reuses the library that is already open.
    if (library.IsOpen())
        return;
    if (!library.Open(JoinPath(libraryFolder, kSteamLibraryName), &loadError))
        return;
    // When an entry point is missing, the partly filled table is reset and the library closed, so
    // Init sees it closed and fails.
    if (!LoadSteamEntryPoints(library, api)) {
        loadError = "an entry point of Steam's library is missing";
        api = SteamEntryPoints{};
        library.Close();
    }
}

void SteamSupport::CreateParts() {
    overlay = std::make_unique<SteamOverlayWatcher>();
    overlay->Register(api);
    ticket = std::make_unique<SteamAuthTicket>();
    ticket->Register(api);
    language = std::make_unique<SteamAppLanguage>(kSteamAppId);
    richPresence = std::make_unique<RichPresenceTable>();
    // Rich presence is cleared, and its id key set to "-", only when the friends interface exists.
    if (void* friends = Interfaces().friends) {
        api.clearRichPresence(friends);
        api.setRichPresence(friends, richPresence->Text(RichPresenceTable::kIdKey).c_str(), "-");
    }
    stats = std::make_unique<SteamStatsCallbacks>();
    stats->Register(api);
    // Stats are requested only after the stats callbacks are registered.
    if (void* userStats = Interfaces().userStats)
        api.requestCurrentStats(userStats);
}

SteamInterfaces SteamSupport::Interfaces() {
    // The api pointer is set before every context call, so FillInterfaces always reads this
    // object's entry points.
    contextData.context.api = &api;
    // The pointer the library gives back is our own context: read ours.
    (void)api.contextInit(&contextData);
    return contextData.context.interfaces;
}

bool SteamSupport::Initialised() const {
    std::lock_guard lock(mutex);
    return initialised;
}

std::string SteamSupport::LoadError() const {
    std::lock_guard lock(mutex);
    return loadError;
}

std::string SteamSupport::AppInstallDir() {
    std::lock_guard lock(mutex);
    // Holding the mutex here keeps Shutdown from freeing language while it is being read.
    return initialised ? language->AppInstallDir(api, Interfaces().apps) : std::string();
}

std::string SteamSupport::LaunchCommandLine() {
    std::lock_guard lock(mutex);
    return initialised ? language->LaunchCommandLine(api, Interfaces().apps) : std::string();
}

std::string SteamSupport::GameLanguageCode() {
    std::lock_guard lock(mutex);
    return initialised ? language->GameLanguageCode(api, Interfaces().apps) : std::string();
}

void SteamSupport::Shutdown() {
    std::lock_guard lock(mutex);
    if (!initialised)
        return;
    api.shutdown();
    // Each part is unregistered before it is freed, so no freed object stays registered.
    stats->Unregister(api);
    stats.reset();
    richPresence.reset();
    language.reset();
    ticket->Unregister(api);
    ticket.reset();
    overlay->Unregister(api);
    overlay.reset();
    initialised = false;
}

}  // namespace kv
