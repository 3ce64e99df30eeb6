#include "launcher/steam/SteamAppLanguage.h"

#include <algorithm>
#include <cstring>

namespace kv {

namespace {

// Fills the buffer through call(buffer, capacity), which gives the size it
// needs; when that is larger than the buffer, grows it (up to the cap) and
// calls once more. The text ends at its first NUL, and always ends.
template <typename Call>
std::string FillText(std::vector<char>& buffer, Call call) {
    const uint64_t needed = call(buffer.data(), buffer.size());
    if (needed > buffer.size()) {
        buffer.resize(static_cast<size_t>(std::min<uint64_t>(needed, SteamAppLanguage::kMaxTextBytes)));
        call(buffer.data(), buffer.size());
    }
    buffer.back() = '\0';
    return std::string(buffer.data());
}

}  // namespace

SteamAppLanguage::SteamAppLanguage(SteamAppId appId)
    : launchLine(kLaunchLineReserve),
      installFolder(kInstallFolderReserve),
      languages{{"brazilian", "pt"}, {"english", "en"}, {"french", "fr"}, {"german", "de"}},
      appId(appId) {}

std::string SteamAppLanguage::LaunchCommandLine(const SteamEntryPoints& api, void* apps) {
    if (apps == nullptr)
        return {};
    return FillText(launchLine, [&](char* text, size_t capacity) -> uint64_t {
        const int32_t needed = api.getLaunchCommandLine(apps, text, static_cast<int32_t>(capacity));
        return needed > 0 ? static_cast<uint64_t>(needed) : 0;
    });
}

std::string SteamAppLanguage::AppInstallDir(const SteamEntryPoints& api, void* apps) {
    if (apps == nullptr)
        return {};
    std::string folder = FillText(installFolder, [&](char* text, size_t capacity) -> uint64_t {
        return api.getAppInstallDir(apps, appId, text, static_cast<uint32_t>(capacity));
    });
    // The launcher's folders are built on it: only an absolute path will do.
    if (folder.empty() || folder.front() != '/')
        return {};
    return folder;
}

std::string SteamAppLanguage::GameLanguageCode(const SteamEntryPoints& api, void* apps) const {
    if (apps == nullptr)
        return {};
    const char* name = api.getCurrentGameLanguage(apps);
    if (name == nullptr)
        return {};
    return LanguageCode(std::string(name, strnlen(name, kMaxTextBytes)));
}

std::string SteamAppLanguage::LanguageCode(const std::string& steamName) const {
    const auto found = languages.find(steamName);
    return found == languages.end() ? std::string() : found->second;
}

}  // namespace kv
