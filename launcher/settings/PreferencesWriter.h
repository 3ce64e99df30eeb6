#pragma once
#include <string>
#include <string_view>

#include "launcher/settings/LanguageTable.h"
#include "launcher/settings/PreferencesView.h"

namespace kv {

// What the parts that store the player's answers reach of the preferences: the
// view, one typed setter per value they store, and the language. Each change
// is saved at once; a value already stored is not written again.
class PreferencesWriter : public PreferencesView {
public:
    void SetCompatibility(std::string_view value);
    // The adapter and driver the graphics mode was chosen for.
    void SetGraphicsAdapter(std::string_view device, std::string_view version);
    // Flags, stored as the hexadecimal 1 or 0.
    void SetDontAskGraphics(bool on);
    void SetConfirmQuit(bool on);
    void SetConsolePersistence(bool on);
    void SetUseDefaultSettings(bool on);
    // False when the store refused the folder (it could not be written back).
    bool SetCacheFolder(std::string_view folder);
    bool SetUserFolder(std::string_view folder);
    // The stored folder; when there is none, fallback, which is stored first.
    std::string CacheFolderOr(const std::string& fallback);
    std::string UserFolderOr(const std::string& fallback);

    // Stores the row's index as the language; false when it already held it.
    virtual bool SetLanguage(const LanguageEntry& language) = 0;
    // The stored language when it is a selectable row; else the system's
    // language, which is then stored.
    virtual const LanguageEntry& GetLanguage() = 0;

protected:
    // Stores and saves the value; false when it cannot be written back as it is.
    virtual bool Set(std::string_view key, std::string_view value) = 0;

private:
    void SetFlag(std::string_view key, bool on);
    std::string FolderOr(std::string_view key, const std::string& fallback);
};

}  // namespace kv
