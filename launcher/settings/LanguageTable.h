#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace kv {

// One language the launcher knows. Only selectable rows have built-in texts.
struct LanguageEntry {
    uint32_t index;       // equal to the row number
    const char* code;     // "en", "de", ...
    uint32_t status;      // kLanguageSelectable or kLanguageNotSelectable
    const char* country;  // "GB", "DE", ...
};

constexpr uint32_t kLanguageSelectable = 0;
constexpr uint32_t kLanguageNotSelectable = 3;

inline constexpr std::array<LanguageEntry, 7> LanguageTable{{
    {0, "en", kLanguageSelectable, "GB"},        // English
    {1, "de", kLanguageSelectable, "DE"},        // German
    {2, "fr", kLanguageSelectable, "FR"},        // French
    {3, "pt", kLanguageSelectable, "BR"},        // Brazilian Portuguese
    {4, "nl", kLanguageNotSelectable, "NL"},     // Dutch
    {5, "es", kLanguageNotSelectable, "ES"},     // Spanish
    {6, "es-mx", kLanguageNotSelectable, "MX"},  // Mexican Spanish
}};

// The selectable row whose code is exactly code (case-sensitive), else row 0.
const LanguageEntry& FindLanguage(std::string_view code);
// The row for a Windows language id (primary language in the low 10 bits,
// region in the high 6): German, French and any Portuguese give their rows,
// every other language English.
const LanguageEntry& LanguageFromWindowsId(uint16_t languageId);
// The row for the user's interface language (see UserDefaultUiLanguage).
const LanguageEntry& DefaultLanguageFromSystem();

}  // namespace kv
