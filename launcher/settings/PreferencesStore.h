#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "launcher/services/PendingError.h"
#include "launcher/settings/BuiltinText.h"
#include "launcher/settings/LanguageTable.h"
#include "launcher/settings/PreferencesWriter.h"
#include "libs/files/ErrorPair.h"

namespace kv {

// What loading takes from the application.
struct PreferencesStartup {
    bool startedBySteam = false;
    // Under Steam: the language code Steam's game language maps to ("en",
    // "de", "fr", "pt"); empty when the game language is not in the map.
    std::string steamLanguageCode;
    // The value of "--useAngle"; empty when the option is absent.
    std::string useAngle;
    // Another launcher may be saving the preferences right now: the temporary
    // files of interrupted saves are then left for a later start.
    bool otherLauncherRunning = false;
};

// The player's preferences: keys and values kept in "preferences.cfg" (one
// "key=value" line each, LF line ends), rewritten whole on every change
// through a temporary file renamed into place, so a crash or a full disk
// never loses the old file. Safe to use from several threads. Booleans and
// numbers are lower-case hexadecimal ("%x"), "Language" a decimal row index.
// The application owns it and the launch loads it; other parts read it as a
// PreferencesView, or store their answers through a PreferencesWriter.
class PreferencesStore : public PreferencesWriter {
public:
    // Hears the fatal errors of the file: LauncherFolder when the launcher
    // folder cannot be created ("err_save_file", the creation's pair, the
    // folder), Preferences when "preferences.cfg" exists but cannot be opened
    // (the built-in "Loading configuration" text, {errno, 0}, the file).
    using FailureHandler = std::function<void(const PendingError&)>;

    // The file is "preferences.cfg" in the launcher folder (DefaultFolders.h).
    PreferencesStore();
    // The file is filePath, whose folder must exist.
    explicit PreferencesStore(std::string filePath);

    // Who hears of the failures above; called on the failing thread, with no
    // lock of the store held. Without a handler failures are only dropped.
    void SetFailureHandler(FailureHandler handler);

    // Removes the temporary files of saves an earlier run could not finish,
    // reads the file and applies the start-up rules: the language (Steam's,
    // else the stored or the system's), "--useAngle", folders that are gone
    // dropped, "advert" and "last_splash" erased. Called once per run.
    void Load(const PreferencesStartup& startup = {});
    // The file's path; empty (after reporting failure 1) while the launcher
    // folder cannot be created.
    std::string FilePath();
    // Rewrites the whole file from the map; false when it could not be
    // written (the old file then stays as it was).
    bool Save();

    std::optional<std::string> Get(std::string_view key) const override;
    // The value read as hexadecimal (ReadHexPreference) cut to 32 bits, or
    // whenAbsent when the key is absent.
    uint32_t GetInt(std::string_view key, uint32_t whenAbsent) const;
    // Stores and saves the value unless it is already stored. A key holding
    // "=" or a line break, or a value holding a line break, cannot be written
    // back as it was and is refused (false).
    bool Set(std::string_view key, std::string_view value) override;
    bool SetInt(std::string_view key, uint32_t value);  // "%x"
    // Removes the key and saves; nothing happens when it is absent.
    void Erase(std::string_view key);
    // Erases the key when its value does not name an existing folder.
    void DropMissingFolder(std::string_view key);

    bool SetLanguage(const LanguageEntry& language) override;
    const LanguageEntry& GetLanguage() override;
    // The language of this run (English until loaded).
    const LanguageEntry& CurrentLanguage() const;
    const char* Text(BuiltinTextId id) const override;

    // The file format, apart from the file: Parse applies every line of an
    // open descriptor to entries; Serialize gives the file's content.
    using Entries = std::map<std::string, std::string, std::less<>>;
    static void Parse(int descriptor, Entries& entries);
    static std::string Serialize(const Entries& entries);

private:
    std::string ResolveFilePath(std::optional<PendingError>& failure);
    void Report(const std::optional<PendingError>& failure);
    bool ReadFile(const std::string& path);
    void RemoveLeftoverSaves(const std::string& path);
    void ApplyLanguage(const PreferencesStartup& startup);
    void ApplyUseAngle(const std::string& useAngle);

    mutable std::mutex valuesMutex;  // guards values
    Entries values;
    std::mutex fileMutex;  // guards filePath and orders the rewrites
    std::string filePath;
    const bool fixedPath;
    std::atomic<uint32_t> currentLanguage{0};
    std::mutex handlerMutex;
    FailureHandler failureHandler;
};

}  // namespace kv
