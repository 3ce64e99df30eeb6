/*
 * Checks the language lookups and the built-in texts. FindLanguage by exact code,
 * LanguageFromWindowsId by primary and sub id, and DefaultLanguageFromSystem from the locale
 * variables each give a row of LanguageTable: 1 to 3 for the three selectable languages besides
 * English, and row 0 for anything else. BuiltinText must give a non-empty text for each id in the
 * first four rows, English for rows without their own texts, and an empty string for an id past
 * the last.
 */
#include "launcher/settings/LanguageTable.h"

#include <gtest/gtest.h>

#include <cstring>

#include "launcher/settings/BuiltinText.h"
#include "libs/platform/UserLanguage.h"

namespace kv {

namespace {

TEST(LanguageTableTest, FindLanguageGivesOnlySelectableRows) {
    const struct {
        const char* code;
        uint32_t index;
    } cases[] = {
        {"en", 0}, {"de", 1}, {"fr", 2},    {"pt", 3},
        {"nl", 0}, {"es", 0}, {"es-mx", 0}, {"es-MX", 0},   // not selectable
        {"DE", 0}, {"d", 0},  {"", 0},      {"german", 0},  // no exact match
    };
    // A code that is known but not selectable, differs in case, is only a prefix or is empty maps
    // to row 0.
    for (const auto& c : cases)
        EXPECT_EQ(FindLanguage(c.code).index, c.index) << c.code;
    // Each row's index equals its position, which the tests rely on whenever they write
    // LanguageTable[i].
    for (uint32_t i = 0; i < LanguageTable.size(); ++i)
        EXPECT_EQ(LanguageTable[i].index, i);
}

TEST(LanguageTableTest, WindowsLanguageIdsMapToTheFourLanguages) {
    const struct {
        uint16_t primary, sub;
        uint32_t index;
    } cases[] = {
        {0x07, 1, 1}, {0x07, 3, 1},  // German, German (Austria)
        {0x09, 1, 0}, {0x09, 2, 0}, {0x0C, 1, 2},
        {0x0C, 3, 2}, {0x16, 1, 3}, {0x16, 2, 3},  // Portuguese (Brazil), (Portugal)
        {0x0A, 2, 0}, {0x0A, 3, 0},                // Mexican Spanish, Spanish
        {0x13, 1, 0}, {0x11, 1, 0},                // Dutch, Japanese
        {0, 0, 0},
    };
    // In these cases only the primary id decides: every sub id of a primary gives the same row,
    // and an unknown or zero id gives 0.
    for (const auto& c : cases)
        EXPECT_EQ(LanguageFromWindowsId(MakeLanguageId(c.primary, c.sub)).index, c.index)
            << std::hex << c.primary << " " << c.sub;
}

TEST(LanguageTableTest, SystemLanguageComesFromTheLocale) {
    // LANGUAGE, LC_ALL and LC_MESSAGES are cleared so that LANG alone decides.
    unsetenv("LANGUAGE");
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("LANG", "de_AT.UTF-8", 1);
    EXPECT_EQ(DefaultLanguageFromSystem().index, 1u);
    setenv("LANG", "pt_PT.UTF-8", 1);
    EXPECT_EQ(DefaultLanguageFromSystem().index, 3u);
    setenv("LANG", "es_MX.UTF-8", 1);
    // de_AT and pt_PT show that the region is passed over; es_MX gives 0 because Spanish is not
    // selectable.
    EXPECT_EQ(DefaultLanguageFromSystem().index, 0u);
}

TEST(BuiltinTextTest, EveryTextExistsInTheFourLanguages) {
    // Four is the number of rows with texts of their own; a length above 0 shows that no entry is
    // missing or empty.
    for (uint32_t language = 0; language < 4; ++language)
        for (uint32_t number = 0; number < kBuiltinTextCount; ++number)
            EXPECT_GT(std::strlen(BuiltinText(static_cast<BuiltinTextId>(number), LanguageTable[language])), 0u)
                << number << "/" << language;
}

TEST(BuiltinTextTest, TextsAsGiven) {
    const struct {
        BuiltinTextId id;
        uint32_t language;
        const char* text;
    } cases[] = {
        {BuiltinTextId::Loading, 0, "Loading..."},
        {BuiltinTextId::Loading, 1, "Lade..."},
        {BuiltinTextId::LoadingConfiguration, 0, "Loading configuration"},
        {BuiltinTextId::Yes, 1, "Ja"},
        {BuiltinTextId::No, 3, "Não"},
        {BuiltinTextId::Error, 2, "Erreur"},
        {BuiltinTextId::KeepConsoleOpen, 0,
         "Always keep game console open after\nclient exit instead of just after an error"},
        {BuiltinTextId::DownloadPageLink, 0,
         "If you prefer, you can visit the <a href=\"%s\">Kelvane download page</a> and install the update manually."},
        {BuiltinTextId::ConfigurationLoadError, 2,
         "Une erreur s'est produite lors du chargement de la configuration du jeu.\nSi un pare-feu est actif sur "
         "votre ordinateur, assurez-vous\nqu'il laisse ce programme accéder à internet."},
        {BuiltinTextId::WaitForFolderMoves, 1,
         "Bitte warten Sie, bis die Änderungen am vorherigen Ordner geändert wurden."},
        // Languages without texts fall back to English.
        {BuiltinTextId::Yes, 5, "Yes"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(BuiltinText(c.id, LanguageTable[c.language]), c.text) << static_cast<uint32_t>(c.id);
    // One past the last id gives an empty string.
    EXPECT_STREQ(BuiltinText(static_cast<BuiltinTextId>(kBuiltinTextCount), LanguageTable[0]), "");
}

}  // namespace

}  // namespace kv
