#pragma once
#include <cstdint>

#include "launcher/settings/LanguageTable.h"

namespace kv {

// The texts the launcher shows in the player's language without the
// downloaded configuration: before it arrives, when it cannot be fetched, and
// in its own dialogs. Numbers 0 to 31; columns for the selectable languages.
enum class BuiltinTextId : uint32_t {
    NoGraphicsCard = 0,
    InstallingUpdate = 1,
    DownloadingUpdate = 2,
    KeepConsoleOpen = 3,
    PromptGraphicsMode = 4,
    WaitForFolderMoves = 5,
    AskBeforeQuitting = 6,
    Options = 7,
    Defaults = 8,
    MoveDataToNewFolders = 9,
    UserSettingsFolder = 10,
    CacheFolder = 11,
    PrivacyPolicy = 12,
    TermsAndConditions = 13,
    Loading = 14,
    ConfigurationLoadError = 15,
    LoadingConfiguration = 16,
    InvalidConfigUri = 17,
    MissingConfigUri = 18,
    Cancel = 19,
    Comments = 20,
    Date = 21,
    ChangeHistory = 22,
    DownloadPageLink = 23,
    UpdateRequired = 24,
    Quit = 25,
    Install = 26,
    UpdateAvailable = 27,
    GraphicsCard = 28,
    Error = 29,
    No = 30,
    Yes = 31,
};
inline constexpr uint32_t kBuiltinTextCount = 32;

// The text in the given language; English where the language has none; the
// empty text for a number outside 0 to 31. Texts 23 and 24 hold "%s" for the
// caller to fill in.
const char* BuiltinText(BuiltinTextId id, const LanguageEntry& language);

}  // namespace kv
