#include "launcher/settings/LanguageTable.h"

#include "libs/platform/UserLanguage.h"

namespace kv {

const LanguageEntry& FindLanguage(std::string_view code) {
    for (const LanguageEntry& entry : LanguageTable)
        if (entry.code == code && entry.status == kLanguageSelectable)
            return entry;
    // No match, or a match that is not selectable, falls back to row 0, English.
    return LanguageTable[0];
}

const LanguageEntry& LanguageFromWindowsId(uint16_t languageId) {
    // Only the primary language matters except for Spanish; for example 0x0407 (German, region 1)
    // has primary 0x07 and gives the German row.
    switch (PrimaryLanguage(languageId)) {
    case 0x07: return FindLanguage("de");
    case 0x09: return FindLanguage("en");
    case 0x0A:
        // Neither Spanish row is selectable, so both end as English.
        return FindLanguage(SubLanguage(languageId) == 2 ? "es-MX" : "es");
    case 0x0C: return FindLanguage("fr");
    case 0x16: return FindLanguage("pt");
    default: return LanguageTable[0];
    }
}

const LanguageEntry& DefaultLanguageFromSystem() {
    return LanguageFromWindowsId(UserDefaultUiLanguage());
}

}  // namespace kv
