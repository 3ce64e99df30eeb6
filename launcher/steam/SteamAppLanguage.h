#pragma once
#include <map>
#include <string>
#include <vector>

#include "launcher/steam/SteamApi.h"

namespace kv {

// What the launcher reads of Steam's game: the launch command line, the
// install folder and the game language, with the map from Steam's language
// names to the launcher's language codes. Every size Steam reports is
// untrusted: buffers never grow beyond kMaxTextBytes and always end in a NUL.
class SteamAppLanguage {
public:
    static constexpr size_t kLaunchLineReserve = 256;
    static constexpr size_t kInstallFolderReserve = 512;
    static constexpr size_t kMaxTextBytes = 64 * 1024;

    explicit SteamAppLanguage(SteamAppId appId);

    // Steam's launch command line; empty when none.
    std::string LaunchCommandLine(const SteamEntryPoints& api, void* apps);
    // The game's install folder; empty when Steam names none or a relative one.
    std::string AppInstallDir(const SteamEntryPoints& api, void* apps);
    // The launcher's code of Steam's game language ("en", "de", "fr", "pt");
    // empty when the language is missing or not in the map.
    std::string GameLanguageCode(const SteamEntryPoints& api, void* apps) const;

    // The map's code of an exact, case-sensitive Steam language name; empty when absent.
    std::string LanguageCode(const std::string& steamName) const;

private:
    std::vector<char> launchLine;
    std::vector<char> installFolder;
    std::map<std::string, std::string> languages;
    SteamAppId appId;
};

}  // namespace kv
