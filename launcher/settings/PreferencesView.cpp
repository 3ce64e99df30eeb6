/*
 * Implements the view's typed accessors on top of the abstract Get. Text values come back exactly
 * as stored. Flags go through GetHex, which reads the text as base 16. It falls back to the
 * default each flag passes only when the key is absent.
 */
#include "launcher/settings/PreferencesView.h"

#include <cstdlib>

#include "launcher/settings/PreferenceKey.h"

namespace kv {

// strtoull stops at the first character that is not hexadecimal, so "1f" reads 31 and "zz" reads
// 0. A value that is present but not a number therefore gives 0, not whenAbsent.
uint64_t ReadHexPreference(const std::string& text) {
    return std::strtoull(text.c_str(), nullptr, 16);
}

uint64_t PreferencesView::GetHex(std::string_view key, uint64_t whenAbsent) const {
    const std::optional<std::string> value = Get(key);
    return value ? ReadHexPreference(*value) : whenAbsent;
}

std::optional<std::string> PreferencesView::Compatibility() const {
    return Get(PreferenceKey::Compatibility);
}

std::optional<std::string> PreferencesView::GraphicsDevice() const {
    return Get(PreferenceKey::GraphicsDevice);
}

std::optional<std::string> PreferencesView::GraphicsVersion() const {
    return Get(PreferenceKey::GraphicsVersion);
}

std::optional<std::string> PreferencesView::DontAskGraphicsText() const {
    return Get(PreferenceKey::DontAskGraphics);
}

uint64_t PreferencesView::ConfirmQuit() const {
    // Absent reads as 1, so quitting asks for confirmation until the player stores 0.
    return GetHex(PreferenceKey::ConfirmQuit, 1);
}

uint64_t PreferencesView::DontAskGraphics() const {
    return GetHex(PreferenceKey::DontAskGraphics, 0);
}

uint64_t PreferencesView::ConsolePersistence() const {
    return GetHex(PreferenceKey::ConsolePersistence, 0);
}

uint64_t PreferencesView::UseDefaultSettings() const {
    return GetHex(PreferenceKey::UseDefaultSettings, 0);
}

std::optional<std::string> PreferencesView::CacheFolder() const {
    return Get(PreferenceKey::CacheFolder);
}

std::optional<std::string> PreferencesView::UserFolder() const {
    return Get(PreferenceKey::UserFolder);
}

}  // namespace kv
