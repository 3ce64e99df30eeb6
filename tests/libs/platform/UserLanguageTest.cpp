/*
 * Checks how LanguageIdFromEnvironment turns the locale variables into an id that PrimaryLanguage
 * and SubLanguage split. The region picks the sub value, and suffixes such as .UTF-8, .eucJP and
 * @euro still parse. Unknown, C and POSIX locales give 0. UserDefaultUiLanguage reads the same
 * variables from the process environment.
 */
#include "libs/platform/UserLanguage.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace kv {

namespace {

// Null stands for an unset variable, apart from the empty string; primary and sub are the expected
// halves of the id.
struct LocaleCase {
    const char* language;
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    uint16_t primary;
    uint16_t sub;
};

// The region sets the sub value under a shared primary: pt_PT gives 2 and pt_BR gives 1, while
// es_MX gives 2 and es_ES gives 3. A LANGUAGE of ":" has no usable entry, so LANG's fr_CA decides.
const LocaleCase kCases[] = {
    {nullptr, nullptr, nullptr, "de_DE.UTF-8", 0x07, 1},
    {nullptr, nullptr, nullptr, "de_AT.UTF-8@euro", 0x07, 3},
    {nullptr, nullptr, nullptr, "pt_PT.UTF-8", 0x16, 2},
    {nullptr, nullptr, nullptr, "pt_BR", 0x16, 1},
    {nullptr, nullptr, nullptr, "es_MX.UTF-8", 0x0A, 2},
    {nullptr, nullptr, nullptr, "es_ES.UTF-8", 0x0A, 3},
    {nullptr, nullptr, nullptr, "fr", 0x0C, 1},
    {nullptr, nullptr, nullptr, "ja_JP.eucJP", 0x11, 1},
    {nullptr, nullptr, nullptr, "nl_NL", 0x13, 1},
    {nullptr, nullptr, nullptr, "xx_YY", 0, 0},
    {nullptr, nullptr, nullptr, "C.UTF-8", 0, 0},
    {nullptr, nullptr, nullptr, "POSIX", 0, 0},
    {nullptr, nullptr, nullptr, nullptr, 0, 0},
    {"", "", "", "", 0, 0},
    // LC_ALL wins over LC_MESSAGES, which wins over LANG.
    {nullptr, "fr_FR.UTF-8", "de_DE", "en_US", 0x0C, 1},
    {nullptr, "", "de_DE", "en_US", 0x07, 1},
    // LANGUAGE's first entry wins over the locale, but not over the C locale.
    {"pt_BR:de", nullptr, nullptr, "en_US.UTF-8", 0x16, 1},
    {"de", "C", nullptr, "en_US.UTF-8", 0, 0},
    {"de", nullptr, nullptr, nullptr, 0, 0},
    {":", nullptr, nullptr, "fr_CA", 0x0C, 3},
};

TEST(UserLanguageTest, LocaleVariablesGiveWindowsLanguageIds) {
    for (const LocaleCase& c : kCases) {
        uint16_t id = LanguageIdFromEnvironment(c.language, c.lcAll, c.lcMessages, c.lang);
        // The label lists the four inputs, with - for an unset one, so that a failing row can be
        // told apart.
        std::string label = std::string(c.language ? c.language : "-") + " " + (c.lcAll ? c.lcAll : "-") + " " +
                            (c.lcMessages ? c.lcMessages : "-") + " " + (c.lang ? c.lang : "-");
        EXPECT_EQ(PrimaryLanguage(id), c.primary) << label;
        EXPECT_EQ(SubLanguage(id), c.sub) << label;
    }
}

TEST(UserLanguageTest, ReadsTheProcessEnvironment) {
    setenv("LANGUAGE", "", 1);
    setenv("LC_ALL", "", 1);
    setenv("LC_MESSAGES", "", 1);
    setenv("LANG", "de_CH.UTF-8", 1);
    // de_CH.UTF-8, with every variable above it empty, gives the de rows' primary 0x07 and sub 2.
    // Once LANG is unset nothing is left, and the id is 0.
    EXPECT_EQ(UserDefaultUiLanguage(), MakeLanguageId(0x07, 2));
    unsetenv("LANG");
    EXPECT_EQ(UserDefaultUiLanguage(), 0);
}

}  // namespace

}  // namespace kv
