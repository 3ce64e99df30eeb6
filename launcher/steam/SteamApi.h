#pragma once
#include <array>
#include <cstdint>

namespace kv {

class SharedLibrary;
struct SteamEntryPoints;

// Our own declarations of the few flat C entry points of Steam's library that
// the launcher calls. Steam's interface methods are reached through the flat
// functions named after the interface and the method, each taking the
// interface pointer first.

using SteamUserHandle = int32_t;
using SteamAppId = uint32_t;

// The interfaces the launcher uses, obtained once per start of Steam.
struct SteamInterfaces {
    void* apps = nullptr;
    void* friends = nullptr;
    void* userStats = nullptr;
};

// The cache handed to SteamInternal_ContextInit: the library calls init with
// the context whenever counter is behind its own (once per start of Steam) and
// gives the context back.
struct SteamContext {
    const SteamEntryPoints* api = nullptr;
    SteamInterfaces interfaces;
};
struct SteamContextInitData {
    void (*init)(void* context) = nullptr;
    uintptr_t counter = 0;
    SteamContext context;
};

using SteamInitFn = bool (*)();
using SteamShutdownFn = void (*)();
using SteamRegisterCallbackFn = void (*)(void* callback, int32_t callbackId);
using SteamUnregisterCallbackFn = void (*)(void* callback);
using SteamGetUserFn = SteamUserHandle (*)();
using SteamFindOrCreateUserInterfaceFn = void* (*)(SteamUserHandle user, const char* version);
using SteamContextInitFn = void* (*)(void* contextInitData);
using SteamGetAppInstallDirFn = uint32_t (*)(void* apps, SteamAppId app, char* folder, uint32_t capacity);
using SteamGetLaunchCommandLineFn = int32_t (*)(void* apps, char* line, int32_t capacity);
using SteamGetCurrentGameLanguageFn = const char* (*)(void* apps);
using SteamClearRichPresenceFn = void (*)(void* friends);
using SteamSetRichPresenceFn = bool (*)(void* friends, const char* key, const char* value);
using SteamRequestCurrentStatsFn = bool (*)(void* userStats);

// Every entry point, looked up by name when the library is loaded.
struct SteamEntryPoints {
    SteamInitFn init = nullptr;
    SteamShutdownFn shutdown = nullptr;
    SteamRegisterCallbackFn registerCallback = nullptr;
    SteamUnregisterCallbackFn unregisterCallback = nullptr;
    SteamGetUserFn getUser = nullptr;
    SteamFindOrCreateUserInterfaceFn findOrCreateUserInterface = nullptr;
    SteamContextInitFn contextInit = nullptr;
    SteamGetAppInstallDirFn getAppInstallDir = nullptr;
    SteamGetLaunchCommandLineFn getLaunchCommandLine = nullptr;
    SteamGetCurrentGameLanguageFn getCurrentGameLanguage = nullptr;
    SteamClearRichPresenceFn clearRichPresence = nullptr;
    SteamSetRichPresenceFn setRichPresence = nullptr;
    SteamRequestCurrentStatsFn requestCurrentStats = nullptr;
};

// The exported names, in the order of SteamEntryPoints' members.
inline constexpr std::array<const char*, 13> kSteamEntryPointNames = {
    "SteamAPI_Init",
    "SteamAPI_Shutdown",
    "SteamAPI_RegisterCallback",
    "SteamAPI_UnregisterCallback",
    "SteamAPI_GetHSteamUser",
    "SteamInternal_FindOrCreateUserInterface",
    "SteamInternal_ContextInit",
    "SteamAPI_ISteamApps_GetAppInstallDir",
    "SteamAPI_ISteamApps_GetLaunchCommandLine",
    "SteamAPI_ISteamApps_GetCurrentGameLanguage",
    "SteamAPI_ISteamFriends_ClearRichPresence",
    "SteamAPI_ISteamFriends_SetRichPresence",
    "SteamAPI_ISteamUserStats_RequestCurrentStats",
};

inline constexpr const char* kSteamAppsVersion = "STEAMAPPS_INTERFACE_VERSION008";
inline constexpr const char* kSteamFriendsVersion = "SteamFriends017";
inline constexpr const char* kSteamUserStatsVersion = "STEAMUSERSTATS_INTERFACE_VERSION011";

// Looks every entry point up; false when any is missing (then entries is
// left partly filled and must not be used).
bool LoadSteamEntryPoints(const SharedLibrary& library, SteamEntryPoints& entries);

}  // namespace kv
