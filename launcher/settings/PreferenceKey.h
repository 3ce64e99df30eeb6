#pragma once
#include <string_view>

namespace kv {

// The names of the player's preferences in "preferences.cfg", each spelled here
// alone; the typed accessors of PreferencesView and PreferencesWriter and the
// store's start-up rules use them.
namespace PreferenceKey {
inline constexpr std::string_view Language = "Language";
inline constexpr std::string_view Compatibility = "compatibility";
inline constexpr std::string_view GraphicsDevice = "graphics_device";
inline constexpr std::string_view GraphicsVersion = "graphics_version";
inline constexpr std::string_view DontAskGraphics = "dont_ask_graphics";
inline constexpr std::string_view ConfirmQuit = "confirm_quit";
inline constexpr std::string_view ConsolePersistence = "console_persistence";
inline constexpr std::string_view UseDefaultSettings = "use_default_settings";
inline constexpr std::string_view CacheFolder = "cache_folder";
inline constexpr std::string_view UserFolder = "user_folder";
// Retired: erased at every start.
inline constexpr std::string_view Advert = "advert";
inline constexpr std::string_view LastSplash = "last_splash";
}  // namespace PreferenceKey

}  // namespace kv
