#pragma once
#include <cstdint>
#include <string_view>

namespace kv {

// The user's interface language as a Windows language id: the primary
// language in the low 10 bits, the sub-language (region) in the high 6 bits.
// 0 means no language is known (the "C" locale, or a language not listed).
uint16_t MakeLanguageId(uint16_t primary, uint16_t sub);
uint16_t PrimaryLanguage(uint16_t languageId);
uint16_t SubLanguage(uint16_t languageId);

// The language id of a POSIX locale name such as "de_AT.UTF-8@euro" or "pt".
uint16_t LanguageIdFromLocaleName(std::string_view locale);

// The language gettext would use for messages, from the values of LANGUAGE,
// LC_ALL, LC_MESSAGES and LANG (null or empty when unset): the first set of
// LC_ALL, LC_MESSAGES and LANG is the locale; when that is unset, "C" or
// "POSIX" no language is known, else the first entry of LANGUAGE wins over it.
uint16_t LanguageIdFromEnvironment(const char* language, const char* lcAll, const char* lcMessages, const char* lang);

// The same for this process's environment (in place of GetUserDefaultUILanguage).
uint16_t UserDefaultUiLanguage();

}  // namespace kv
