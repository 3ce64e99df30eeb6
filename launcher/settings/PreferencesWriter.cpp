/*
 * Builds the writer's typed setters and fallback getters from the two virtuals Get and Set. Every
 * method here ends in Set, so saving, skipping an unchanged value and refusing text that cannot be
 * written back are all left to the implementation.
 */
#include "launcher/settings/PreferencesWriter.h"

#include "launcher/settings/PreferenceKey.h"

namespace kv {

void PreferencesWriter::SetFlag(std::string_view key, bool on) {
    // Writes "1" or "0", which ReadHexPreference reads back as 1 and 0.
    Set(key, on ? "1" : "0");
}

std::string PreferencesWriter::FolderOr(std::string_view key, const std::string& fallback) {
    // A stored folder is returned without checking that it still exists on disk.
    if (std::optional<std::string> stored = Get(key))
        return *stored;
    // Set's result is ignored, so fallback is returned whether or not the store accepted it.
    Set(key, fallback);
    return fallback;
}

void PreferencesWriter::SetCompatibility(std::string_view value) {
    Set(PreferenceKey::Compatibility, value);
}

void PreferencesWriter::SetGraphicsAdapter(std::string_view device, std::string_view version) {
    // These are two separate Set calls, so each value is saved on its own.
    Set(PreferenceKey::GraphicsDevice, device);
    Set(PreferenceKey::GraphicsVersion, version);
}

void PreferencesWriter::SetDontAskGraphics(bool on) {
    SetFlag(PreferenceKey::DontAskGraphics, on);
}

void PreferencesWriter::SetConfirmQuit(bool on) {
    SetFlag(PreferenceKey::ConfirmQuit, on);
}

void PreferencesWriter::SetConsolePersistence(bool on) {
    SetFlag(PreferenceKey::ConsolePersistence, on);
}

void PreferencesWriter::SetUseDefaultSettings(bool on) {
    SetFlag(PreferenceKey::UseDefaultSettings, on);
}

bool PreferencesWriter::SetCacheFolder(std::string_view folder) {
    return Set(PreferenceKey::CacheFolder, folder);
}

bool PreferencesWriter::SetUserFolder(std::string_view folder) {
    return Set(PreferenceKey::UserFolder, folder);
}

std::string PreferencesWriter::CacheFolderOr(const std::string& fallback) {
    return FolderOr(PreferenceKey::CacheFolder, fallback);
}

std::string PreferencesWriter::UserFolderOr(const std::string& fallback) {
    return FolderOr(PreferenceKey::UserFolder, fallback);
}

}  // namespace kv
