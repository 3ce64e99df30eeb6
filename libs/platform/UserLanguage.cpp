/*
 * Maps the POSIX locale environment to a Windows language id by table lookup.
 * LanguageIdFromEnvironment picks the locale text. LanguageIdFromLocaleName splits it into
 * language and country, finds the primary id in kPrimaries and takes the sub-language from
 * kRegions, defaulting to 1. A language missing from the table gives 0.
 */
#include "libs/platform/UserLanguage.h"

#include <cstdlib>
#include <string>

namespace kv {

namespace {

struct PrimaryName {
    std::string_view code;
    uint16_t primary;
};

// ISO 639-1 codes of common languages and their Windows primary language ids.
constexpr PrimaryName kPrimaries[] = {
    {"ar", 0x01}, {"bg", 0x02}, {"ca", 0x03}, {"zh", 0x04}, {"cs", 0x05}, {"da", 0x06}, {"de", 0x07}, {"el", 0x08},
    {"en", 0x09}, {"es", 0x0A}, {"fi", 0x0B}, {"fr", 0x0C}, {"he", 0x0D}, {"hu", 0x0E}, {"is", 0x0F}, {"it", 0x10},
    {"ja", 0x11}, {"ko", 0x12}, {"nl", 0x13}, {"nb", 0x14}, {"no", 0x14}, {"nn", 0x14}, {"pl", 0x15}, {"pt", 0x16},
    {"ro", 0x18}, {"ru", 0x19}, {"hr", 0x1A}, {"sk", 0x1B}, {"sq", 0x1C}, {"sv", 0x1D}, {"th", 0x1E}, {"tr", 0x1F},
    {"uk", 0x22}, {"sl", 0x24}, {"et", 0x25}, {"lv", 0x26}, {"lt", 0x27}, {"vi", 0x2A},
};

struct RegionName {
    uint16_t primary;
    std::string_view country;
    uint16_t sub;
};

// Regions whose Windows sub-language is not the default one (1).
constexpr RegionName kRegions[] = {
    {0x07, "CH", 2}, {0x07, "AT", 3},  {0x07, "LU", 4}, {0x07, "LI", 5}, {0x09, "GB", 2},
    {0x09, "AU", 3}, {0x09, "CA", 4},  {0x09, "NZ", 5}, {0x09, "IE", 6}, {0x0A, "ES", 3},
    {0x0A, "MX", 2}, {0x0A, "AR", 11}, {0x0A, "CO", 9}, {0x0C, "BE", 2}, {0x0C, "CA", 3},
    {0x0C, "CH", 4}, {0x13, "BE", 2},  {0x16, "BR", 1}, {0x16, "PT", 2},
};

bool IsSet(const char* value) {
    return value != nullptr && value[0] != '\0';
}

std::string_view FirstEntry(std::string_view list) {
    // The text before the first ':', or the whole list when it has none.
    return list.substr(0, list.find(':'));
}

}  // namespace

uint16_t MakeLanguageId(uint16_t primary, uint16_t sub) {
    // Example: German in Austria, primary 0x07 and sub 3, gives (3 << 10) | 7 = 0x0C07; bits of
    // sub above the sixth are lost in the 16-bit result.
    return static_cast<uint16_t>((sub << 10) | (primary & 0x3FF));
}

uint16_t PrimaryLanguage(uint16_t languageId) {
    return languageId & 0x3FF;
}

uint16_t SubLanguage(uint16_t languageId) {
    return languageId >> 10;
}

uint16_t LanguageIdFromLocaleName(std::string_view locale) {
    // language[_COUNTRY][.codeset][@modifier]
    locale = locale.substr(0, locale.find_first_of(".@"));
    // Example: "de_AT.UTF-8@euro" was cut to "de_AT", so language is "de" and country "AT", which
    // gives 0x0C07.
    size_t underscore = locale.find('_');
    std::string_view language = locale.substr(0, underscore);
    // Without an underscore the country is empty, which no region matches.
    std::string_view country = underscore == std::string_view::npos ? std::string_view{}
                                                                    : locale.substr(underscore + 1);
    for (const PrimaryName& entry : kPrimaries) {
        if (entry.code != language)
            continue;
        uint16_t sub = 1;
        // Each pair of language and country appears once in kRegions; with no match sub stays 1,
        // so "de_DE" gives 0x0407 and a bare "pt" gives 0x0416, the same as "pt_BR".
        for (const RegionName& region : kRegions)
            if (region.primary == entry.primary && region.country == country)
                sub = region.sub;
        return MakeLanguageId(entry.primary, sub);
    }
    // An unlisted language, such as "eo", gives 0.
    return 0;
}

uint16_t LanguageIdFromEnvironment(const char* language, const char* lcAll, const char* lcMessages, const char* lang) {
    const char* locale = IsSet(lcAll) ? lcAll : IsSet(lcMessages) ? lcMessages : IsSet(lang) ? lang : nullptr;
    if (locale == nullptr)
        return 0;
    std::string_view name = locale;
    // "C.UTF-8" and similar count as the C locale too.
    if (name == "C" || name == "POSIX" || name.substr(0, 2) == "C.")
        return 0;
    // A LANGUAGE that begins with ':' has an empty first entry and is ignored, so the locale's own
    // language stays.
    if (IsSet(language) && !FirstEntry(language).empty())
        name = FirstEntry(language);
    return LanguageIdFromLocaleName(name);
}

uint16_t UserDefaultUiLanguage() {
    return LanguageIdFromEnvironment(std::getenv("LANGUAGE"), std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                                     std::getenv("LANG"));
}

}  // namespace kv
