/*
 * Finds the XDG data or config home: an absolute XDG variable wins as it is; otherwise the home
 * folder, from HOME or else the password database, gets the standard suffix.
 */
#include "libs/platform/SystemFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace kv {

namespace {

bool IsAbsolute(const char* path) {
    return path != nullptr && path[0] == '/';
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (IsAbsolute(home))
        return home;
    // sysconf gives -1 when there is no fixed limit; 16384 bytes serve then.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A passwd entry without an absolute directory counts as no home.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && IsAbsolute(found->pw_dir))
        return found->pw_dir;
    return {};
}

std::string WithoutTrailingSlashes(std::string path) {
    // Stops at one character, so "/" stays "/" rather than becoming empty.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

}  // namespace

std::string GetSystemFolder(SystemFolder folder) {
    const bool data = folder == SystemFolder::CommonAppData;
    const char* xdg = std::getenv(data ? "XDG_DATA_HOME" : "XDG_CONFIG_HOME");
    if (IsAbsolute(xdg))
        return WithoutTrailingSlashes(xdg);
    std::string home = HomeFolder();
    if (home.empty())
        return {};
    while (!home.empty() && home.back() == '/')
        home.pop_back();  // so a home of "/" gives "/.config"
    return home + (data ? "/.local/share" : "/.config");
}

}  // namespace kv
