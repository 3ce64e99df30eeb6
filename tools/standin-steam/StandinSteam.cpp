// The stand-in for Steam's library. Each answer comes from the environment:
//   KV_STANDIN_STEAM_LOG            file that gets one line per call with its arguments
//   KV_STANDIN_STEAM_INIT=fail      SteamAPI_Init fails
//   KV_STANDIN_STEAM_INSTALL_DIR    the game's install folder
//   KV_STANDIN_STEAM_LAUNCH_LINE    the launch command line (empty when unset)
//   KV_STANDIN_STEAM_LANGUAGE       the game language (a null pointer when unset)
//   KV_STANDIN_STEAM_REPORTED_SIZE  the size the text calls report, whatever the text's
#include "launcher/steam/SteamApi.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <type_traits>

using namespace kv;

namespace {

// Guards the log file, the callback map and starts across threads.
std::mutex mutex;
// Registered callback objects with their ids; registering the same object again replaces its id.
std::map<void*, int32_t> callbacks;
uintptr_t starts = 0;  // successful starts; the interface caches follow it
// Only their addresses matter: SteamInternal_FindOrCreateUserInterface hands them out as the three
// interfaces, and each interface call checks that it got the right one.
int apps, friends, userStats;

void Log(const std::string& line) {
    // Read on each call, so the log can be switched on or moved while the library is loaded; with
    // it unset nothing is written.
    const char* path = std::getenv("KV_STANDIN_STEAM_LOG");
    if (path == nullptr)
        return;
    std::lock_guard lock(mutex);
    // Opened for appending and closed on each call, under the lock, so every line is flushed in
    // call order before the next one is written.
    if (FILE* file = std::fopen(path, "a")) {
        std::fprintf(file, "%s\n", line.c_str());
        std::fclose(file);
    }
}

std::string Setting(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable and an empty one read the same here.
    return value ? value : "";
}

void* Expect(void* given, void* expected, const char* call) {
    // A mismatch is only logged; the call still goes on with the interface it was given.
    if (given != expected)
        Log(std::string(call) + " called with the wrong interface");
    return given;
}

// Copies what fits (always ending it) and gives the size the whole text needs.
uint32_t CopyText(const std::string& text, char* buffer, uint32_t capacity) {
    // A null buffer or zero capacity copies nothing but still reports the size; with "abc" and
    // capacity 3, "ab" and the terminator are copied and 4 is returned.
    if (buffer != nullptr && capacity > 0) {
        const size_t count = std::min<size_t>(text.size(), capacity - 1);
        std::memcpy(buffer, text.data(), count);
        buffer[count] = '\0';
    }
    // When set, this replaces the true size in the return value, whatever was copied; text that is
    // not a number gives 0.
    const std::string reported = Setting("KV_STANDIN_STEAM_REPORTED_SIZE");
    return reported.empty() ? static_cast<uint32_t>(text.size() + 1)
                            : static_cast<uint32_t>(std::strtoul(reported.c_str(), nullptr, 10));
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) bool SteamAPI_Init() {
    Log("SteamAPI_Init");
    // A failed start leaves starts unchanged, so no context is set up again.
    if (Setting("KV_STANDIN_STEAM_INIT") == "fail")
        return false;
    std::lock_guard lock(mutex);
    // Each successful start bumps the counter that SteamInternal_ContextInit compares against, so
    // every context set up earlier is set up again on its next use.
    ++starts;
    return true;
}

__attribute__((visibility("default"))) void SteamAPI_Shutdown() {
    // Only logs: starts and the callback map are kept as they are.
    Log("SteamAPI_Shutdown");
}

__attribute__((visibility("default"))) void SteamAPI_RegisterCallback(void* callback, int32_t id) {
    // Logged before the lock is taken, because Log takes the same non-recursive mutex.
    Log("SteamAPI_RegisterCallback " + std::to_string(id));
    std::lock_guard lock(mutex);
    callbacks[callback] = id;
}

__attribute__((visibility("default"))) void SteamAPI_UnregisterCallback(void* callback) {
    // Logged as -1 when the object was never registered.
    int32_t id = -1;
    {
        std::lock_guard lock(mutex);
        if (auto found = callbacks.find(callback); found != callbacks.end()) {
            id = found->second;
            callbacks.erase(found);
        }
    }
    // Logged after the lock is released, because Log takes the same mutex.
    Log("SteamAPI_UnregisterCallback " + std::to_string(id));
}

__attribute__((visibility("default"))) SteamUserHandle SteamAPI_GetHSteamUser() {
    Log("SteamAPI_GetHSteamUser");
    // One fixed user handle; SteamInternal_FindOrCreateUserInterface only logs the handle it is
    // given.
    return 1;
}

__attribute__((visibility("default"))) void* SteamInternal_FindOrCreateUserInterface(SteamUserHandle user,
                                                                                     const char* version) {
    Log("SteamInternal_FindOrCreateUserInterface " + std::to_string(user) + " " + version);
    // Each known version string gets the address of its own dummy; any other version gets null.
    const std::string name = version;
    if (name == kSteamAppsVersion)
        return &apps;
    if (name == kSteamFriendsVersion)
        return &friends;
    return name == kSteamUserStatsVersion ? &userStats : nullptr;
}

__attribute__((visibility("default"))) void* SteamInternal_ContextInit(void* contextInitData) {
    Log("SteamInternal_ContextInit");
    auto* data = static_cast<SteamContextInitData*>(contextInitData);
    uintptr_t current;
    {
        std::lock_guard lock(mutex);
        // Read under the lock, then compared and used without it.
        current = starts;
    }
    // A context whose counter differs from starts runs its init function and is stamped with the
    // current count; a second call with no start in between returns it untouched.
    if (data->counter != current) {
        data->init(&data->context);
        data->counter = current;
    }
    return &data->context;
}

__attribute__((visibility("default"))) uint32_t SteamAPI_ISteamApps_GetAppInstallDir(void* self, SteamAppId app,
                                                                                     char* folder, uint32_t capacity) {
    Log("SteamAPI_ISteamApps_GetAppInstallDir " + std::to_string(app) + " " + std::to_string(capacity));
    Expect(self, &apps, "GetAppInstallDir");
    // The app id is only logged, so every app gets the same folder.
    return CopyText(Setting("KV_STANDIN_STEAM_INSTALL_DIR"), folder, capacity);
}

__attribute__((visibility("default"))) int32_t SteamAPI_ISteamApps_GetLaunchCommandLine(void* self, char* line,
                                                                                        int32_t capacity) {
    Log("SteamAPI_ISteamApps_GetLaunchCommandLine " + std::to_string(capacity));
    Expect(self, &apps, "GetLaunchCommandLine");
    // A negative capacity is treated as zero, so nothing is copied and only the size is returned.
    return static_cast<int32_t>(
        CopyText(Setting("KV_STANDIN_STEAM_LAUNCH_LINE"), line, capacity > 0 ? static_cast<uint32_t>(capacity) : 0));
}

__attribute__((visibility("default"))) const char* SteamAPI_ISteamApps_GetCurrentGameLanguage(void* self) {
    Log("SteamAPI_ISteamApps_GetCurrentGameLanguage");
    Expect(self, &apps, "GetCurrentGameLanguage");
    // The environment's own string is returned, or null when the variable is unset.
    return std::getenv("KV_STANDIN_STEAM_LANGUAGE");
}

__attribute__((visibility("default"))) void SteamAPI_ISteamFriends_ClearRichPresence(void* self) {
    Log("SteamAPI_ISteamFriends_ClearRichPresence");
    Expect(self, &friends, "ClearRichPresence");
}

__attribute__((visibility("default"))) bool SteamAPI_ISteamFriends_SetRichPresence(void* self, const char* key,
                                                                                   const char* value) {
    // Logs the key and value separated by a space.
    Log(std::string("SteamAPI_ISteamFriends_SetRichPresence ") + key + " " + value);
    Expect(self, &friends, "SetRichPresence");
    return true;
}

__attribute__((visibility("default"))) bool SteamAPI_ISteamUserStats_RequestCurrentStats(void* self) {
    Log("SteamAPI_ISteamUserStats_RequestCurrentStats");
    Expect(self, &userStats, "RequestCurrentStats");
    return true;
}

}  // extern "C"

// The entry points match the launcher's declarations exactly.
static_assert(std::is_same_v<decltype(&SteamAPI_Init), SteamInitFn>);
// A mismatch with the launcher's function types fails the build, not the launcher when it loads
// these symbols.
static_assert(std::is_same_v<decltype(&SteamAPI_Shutdown), SteamShutdownFn>);
static_assert(std::is_same_v<decltype(&SteamAPI_RegisterCallback), SteamRegisterCallbackFn>);
static_assert(std::is_same_v<decltype(&SteamAPI_UnregisterCallback), SteamUnregisterCallbackFn>);
static_assert(std::is_same_v<decltype(&SteamAPI_GetHSteamUser), SteamGetUserFn>);
static_assert(std::is_same_v<decltype(&SteamInternal_FindOrCreateUserInterface), SteamFindOrCreateUserInterfaceFn>);
static_assert(std::is_same_v<decltype(&SteamInternal_ContextInit), SteamContextInitFn>);
static_assert(std::is_same_v<decltype(&SteamAPI_ISteamApps_GetAppInstallDir), SteamGetAppInstallDirFn>);
static_assert(std::is_same_v<decltype(&SteamAPI_ISteamApps_GetLaunchCommandLine), SteamGetLaunchCommandLineFn>);
static_assert(std::is_same_v<decltype(&SteamAPI_ISteamApps_GetCurrentGameLanguage), SteamGetCurrentGameLanguageFn>);
static_assert(std::is_same_v<decltype(&SteamAPI_ISteamFriends_ClearRichPresence), SteamClearRichPresenceFn>);
static_assert(std::is_same_v<decltype(&SteamAPI_ISteamFriends_SetRichPresence), SteamSetRichPresenceFn>);
static_assert(std::is_same_v<decltype(&SteamAPI_ISteamUserStats_RequestCurrentStats), SteamRequestCurrentStatsFn>);
