#pragma once
#include <cstdlib>
#include <string>

#include "launcher/settings/DefaultFolders.h"
#include "support/TempDir.h"

namespace kv {

// A home of its own for each test: the XDG folders point into a temporary
// folder, the default folders are computed anew, and the user's language is
// the locale given.
class LauncherHome {
public:
    explicit LauncherHome(const char* locale = "en_GB.UTF-8") {
        setenv("HOME", dir.Path().c_str(), 1);
        setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        SetLocale(locale);
        ResetDefaultFoldersForTesting();
    }
    ~LauncherHome() { ResetDefaultFoldersForTesting(); }

    static void SetLocale(const char* locale) {
        unsetenv("LANGUAGE");
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
        setenv("LANG", locale, 1);
    }

    std::string CacheFolder() const { return dir / "data/Corvell"; }
    std::string UserFolder() const { return dir / "config/Corvell"; }
    std::string LauncherFolder() const { return CacheFolder() + "/launcher"; }
    std::string PreferencesPath() const { return LauncherFolder() + "/preferences.cfg"; }

    TempDir dir;
};

}  // namespace kv
