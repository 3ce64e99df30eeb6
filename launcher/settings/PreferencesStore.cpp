/*
 * Keeps the player's preferences as key-value text pairs in memory and mirrors them to a file with
 * one key=value line each. Every change through Set or Erase rewrites the whole file with
 * WriteFileReplacing, under a file mutex taken before the values mutex, so concurrent saves finish
 * in turn and the last one holds the newest values. Load runs at start: it resolves the path,
 * clears leftover temporary saves, merges the file into memory, then applies the start-up rules
 * for language, compatibility, missing folders and retired keys. Failures go to an optional
 * handler, called outside every lock.
 */
#include "launcher/settings/PreferencesStore.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "launcher/settings/BuiltinText.h"
#include "launcher/settings/DefaultFolders.h"
#include "launcher/settings/PreferenceKey.h"
#include "libs/files/File.h"
#include "libs/files/FileSystem.h"
#include "libs/files/Path.h"
#include "libs/files/ReadLine.h"
#include "libs/files/TempFile.h"

namespace kv {

namespace {

constexpr const char* kFileName = "preferences.cfg";

bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// The stored "Language" read as a decimal number (text without digits gives 0).
long long LanguageNumber(const std::string& text) {
    return std::strtoll(text.c_str(), nullptr, 10);
}

}  // namespace

PreferencesStore::PreferencesStore() : fixedPath(false) {}

PreferencesStore::PreferencesStore(std::string filePath) : filePath(std::move(filePath)), fixedPath(true) {}

void PreferencesStore::SetFailureHandler(FailureHandler handler) {
    std::lock_guard lock(handlerMutex);
    failureHandler = std::move(handler);
}

void PreferencesStore::Report(const std::optional<PendingError>& failure) {
    if (!failure)
        return;
    // The handler is copied under its mutex and called after the mutex is released, so a handler
    // that calls SetFailureHandler does not deadlock.
    FailureHandler handler;
    {
        std::lock_guard lock(handlerMutex);
        handler = failureHandler;
    }
    if (handler)
        handler(*failure);
}

std::string PreferencesStore::ResolveFilePath(std::optional<PendingError>& failure) {
    // A store built with an explicit path never falls back to the launcher folder, even when that
    // path is empty; an empty result makes Save write nothing and Load do nothing.
    if (!filePath.empty() || fixedPath)
        return filePath;
    std::string folder = LauncherFolder();
    ErrorPair pair;
    if (!CreateDirectories(folder, &pair)) {
        // Nothing is remembered, so a later call tries again.
        failure = PendingError{.messageKey = kSaveFileMessage,
                               .fatalCode = FatalCode::LauncherFolder,
                               .errorPair = pair,
                               .detailPath = folder};
        return {};
    }
    // Remembered only on success; both callers hold fileMutex here, so the member is not raced.
    filePath = JoinPath(folder, kFileName);
    return filePath;
}

std::string PreferencesStore::FilePath() {
    std::optional<PendingError> failure;
    std::string path;
    {
        std::lock_guard lock(fileMutex);
        path = ResolveFilePath(failure);
    }
    Report(failure);
    return path;
}

bool PreferencesStore::Save() {
    std::optional<PendingError> failure;
    bool written = false;
    {
        // The content is taken once this thread may write, so the last
        // rewrite always holds the newest values.
        std::lock_guard lock(fileMutex);
        std::string path = ResolveFilePath(failure);
        if (!path.empty()) {
            std::string content;
            {
                std::lock_guard valuesLock(valuesMutex);
                content = Serialize(values);
            }
            written = WriteFileReplacing(path, content);
        }
    }
    Report(failure);
    return written;
}

void PreferencesStore::Parse(int descriptor, Entries& entries) {
    std::string line;
    while (ReadLine(descriptor, line)) {
        size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;  // also skips empty lines
        // Splits at the first '=', so a value may itself hold '='; a repeated key keeps its last
        // value, e.g. "a=1" then "a=2" leaves a as "2".
        entries.insert_or_assign(line.substr(0, equals), line.substr(equals + 1));
    }
}

std::string PreferencesStore::Serialize(const Entries& entries) {
    std::string content;
    for (const auto& [key, value] : entries) {
        content += key;
        content += '=';
        content += value;
        content += '\n';
    }
    return content;
}

bool PreferencesStore::ReadFile(const std::string& path) {
    ErrorPair pair;
    File file(path, kOpenReadOnly, &pair);
    if (!file.IsOpen()) {
        if (pair.code == 0 || pair.code == ENOENT)
            return true;  // no file yet: the first stored value creates it
        Report(PendingError{.messageKey = Text(BuiltinTextId::LoadingConfiguration),
                            .fatalCode = FatalCode::Preferences,
                            .errorPair = pair,
                            .detailPath = path});
        return false;
    }
    Entries read;
    Parse(file.descriptor, read);
    std::lock_guard lock(valuesMutex);
    // Values from the file overwrite the same keys in memory, while keys set before the read and
    // absent from the file stay.
    for (auto& [key, value] : read)
        values.insert_or_assign(key, std::move(value));
    return true;
}

void PreferencesStore::RemoveLeftoverSaves(const std::string& path) {
    // Under the file lock, so no save of ours is under way meanwhile.
    std::lock_guard lock(fileMutex);
    RemoveLeftoverTempFiles(path);
}

void PreferencesStore::Load(const PreferencesStartup& startup) {
    std::string path = FilePath();
    if (path.empty())
        return;
    // Another running launcher may be in the middle of a save, and its temporary file must not be
    // removed under it.
    if (!startup.otherLauncherRunning)
        RemoveLeftoverSaves(path);
    // An unreadable file stops here, so no start-up rule rewrites the file over contents that
    // could not be read.
    if (!ReadFile(path))
        return;
    ApplyLanguage(startup);
    ApplyUseAngle(startup.useAngle);
    DropMissingFolder(PreferenceKey::CacheFolder);
    DropMissingFolder(PreferenceKey::UserFolder);
    Erase(PreferenceKey::Advert);
    Erase(PreferenceKey::LastSplash);
}

void PreferencesStore::ApplyLanguage(const PreferencesStartup& startup) {
    if (startup.startedBySteam) {
        // Steam's game language replaces the stored one at every start.
        const LanguageEntry& language = FindLanguage(startup.steamLanguageCode.empty() ? "en"
                                                                                       : startup.steamLanguageCode);
        currentLanguage = language.index;
        SetLanguage(language);
        return;
    }
    // GetLanguage may itself store the system language when the stored one is missing or unusable.
    currentLanguage = GetLanguage().index;
}

void PreferencesStore::ApplyUseAngle(const std::string& useAngle) {
    if (useAngle.empty())
        return;
    // Any value other than exactly "true" or "false" is stored as "default"; an empty option
    // leaves the stored value alone.
    SetCompatibility(useAngle == "true" ? "true" : useAngle == "false" ? "false" : "default");
}

std::optional<std::string> PreferencesStore::Get(std::string_view key) const {
    std::lock_guard lock(valuesMutex);
    auto found = values.find(key);
    if (found == values.end())
        return std::nullopt;
    return found->second;
}

uint32_t PreferencesStore::GetInt(std::string_view key, uint32_t whenAbsent) const {
    std::optional<std::string> value = Get(key);
    if (!value)
        return whenAbsent;
    // Stored numbers are hexadecimal text, as SetInt writes them; the result is cut to 32 bits.
    return static_cast<uint32_t>(ReadHexPreference(*value));
}

bool PreferencesStore::Set(std::string_view key, std::string_view value) {
    // A '=' in the key or a line break in either part would split or corrupt the line format Parse
    // reads, so such pairs are refused and nothing is stored.
    if (key.find('=') != std::string_view::npos || HasLineBreak(key) || HasLineBreak(value))
        return false;
    {
        std::lock_guard lock(valuesMutex);
        auto found = values.find(key);
        if (found != values.end() && found->second == value)
            return true;
        values.insert_or_assign(std::string(key), std::string(value));
    }
    // Called after valuesMutex is released, since Save takes fileMutex first and then valuesMutex;
    // holding valuesMutex here would reverse that order. Save's result is not passed on: Set
    // reports true once the value is in memory.
    Save();
    return true;
}

bool PreferencesStore::SetInt(std::string_view key, uint32_t value) {
    char text[16];
    // Lowercase hex without prefix, e.g. 255 becomes "ff"; at most eight digits and the terminator
    // fit in the 16 bytes.
    std::snprintf(text, sizeof text, "%x", value);
    return Set(key, text);
}

void PreferencesStore::Erase(std::string_view key) {
    {
        std::lock_guard lock(valuesMutex);
        auto found = values.find(key);
        if (found == values.end())
            return;
        values.erase(found);
    }
    Save();
}

void PreferencesStore::DropMissingFolder(std::string_view key) {
    std::optional<std::string> folder = Get(key);
    if (folder && !IsDirectory(*folder))
        Erase(key);
}

bool PreferencesStore::SetLanguage(const LanguageEntry& language) {
    std::optional<std::string> stored = Get(PreferenceKey::Language);
    // Compares numerically, so a stored "03" matches index 3 and nothing is written; false is
    // returned only in that matching case.
    if (stored && !stored->empty() && LanguageNumber(*stored) == language.index)
        return false;
    Set(PreferenceKey::Language, std::to_string(language.index));
    return true;
}

const LanguageEntry& PreferencesStore::GetLanguage() {
    std::optional<std::string> stored = Get(PreferenceKey::Language);
    if (stored && !stored->empty()) {
        long long number = LanguageNumber(*stored);
        // Example: a stored "4" (Dutch) is in range but not selectable, and "9" is out of range;
        // both fall to the system language, which is then written back.
        if (number >= 0 && number < static_cast<long long>(LanguageTable.size()) &&
            LanguageTable[number].status == kLanguageSelectable)
            return LanguageTable[number];
    }
    const LanguageEntry& system = DefaultLanguageFromSystem();
    Set(PreferenceKey::Language, std::to_string(system.index));
    return system;
}

const LanguageEntry& PreferencesStore::CurrentLanguage() const {
    // Reads the index ApplyLanguage stored during Load; later SetLanguage calls do not change it.
    return LanguageTable[currentLanguage.load()];
}

const char* PreferencesStore::Text(BuiltinTextId id) const {
    return BuiltinText(id, CurrentLanguage());
}

}  // namespace kv
