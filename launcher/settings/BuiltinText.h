#pragma once
#include <cstdint>

#include "launcher/settings/LanguageTable.h"

// The texts the launcher shows in the player's language without the
// downloaded configuration: before it arrives, when it cannot be fetched, and
// in its own dialogs. Numbers 0 to 31; columns for the selectable languages.
enum BuiltinTextId : uint32_t {
    kTextNoGraphicsCard = 0,
    kTextInstallingUpdate = 1,
    kTextDownloadingUpdate = 2,
    kTextKeepConsoleOpen = 3,
    kTextPromptGraphicsMode = 4,
    kTextWaitForFolderMoves = 5,
    kTextAskBeforeQuitting = 6,
    kTextOptions = 7,
    kTextDefaults = 8,
    kTextMoveDataToNewFolders = 9,
    kTextUserSettingsFolder = 10,
    kTextCacheFolder = 11,
    kTextPrivacyPolicy = 12,
    kTextTermsAndConditions = 13,
    kTextLoading = 14,
    kTextConfigurationLoadError = 15,
    kTextLoadingConfiguration = 16,
    kTextInvalidConfigUri = 17,
    kTextMissingConfigUri = 18,
    kTextCancel = 19,
    kTextComments = 20,
    kTextDate = 21,
    kTextChangeHistory = 22,
    kTextDownloadPageLink = 23,
    kTextUpdateRequired = 24,
    kTextQuit = 25,
    kTextInstall = 26,
    kTextUpdateAvailable = 27,
    kTextGraphicsCard = 28,
    kTextError = 29,
    kTextNo = 30,
    kTextYes = 31,
    kBuiltinTextCount = 32,
};

// The text in the given language; English where the language has none; the
// empty text for a number outside 0 to 31. Texts 23 and 24 hold "%s" for the
// caller to fill in.
const char* BuiltinText(uint32_t number, const LanguageEntry& language);
