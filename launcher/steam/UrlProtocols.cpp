#include "launcher/steam/UrlProtocols.h"

#include "launcher/steam/DesktopEntry.h"
#include "launcher/steam/MimeAppsList.h"
#include "libs/files/File.h"
#include "libs/files/FileSystem.h"
#include "libs/files/Path.h"
#include "libs/files/TempFile.h"
#include "libs/platform/ExecutableFile.h"
#include "libs/platform/SystemFolders.h"

#include <cerrno>

namespace kv {

namespace {

// Far above any real "mimeapps.list"; a larger file is left alone.
constexpr int64_t kMaxListBytes = 1 << 20;

// The file's text; true with empty text when it does not exist, false when
// it exists and cannot be read whole.
bool ReadSmallFile(const std::string& path, std::string& text) {
    text.clear();
    ErrorPair pair;
    File file(path, kOpenReadOnly, &pair);
    if (!file.IsOpen())
        return pair.code == ENOENT;
    int64_t size = 0;
    if (!file.Size(size) || size > kMaxListBytes)
        return false;
    char buffer[16384];
    for (int64_t got; (got = file.Read(buffer, sizeof buffer)) != 0;) {
        if (got < 0 || static_cast<int64_t>(text.size()) + got > kMaxListBytes)
            return false;
        text.append(buffer, static_cast<size_t>(got));
    }
    return true;
}

// A link is written through, so the link itself stays.
std::string WriteTarget(const std::string& path) {
    const std::string resolved = ResolvedPath(path);
    return resolved.empty() ? path : resolved;
}

bool WriteWhenChanged(const std::string& path, const std::string& old, const std::string& text) {
    return text == old || WriteFileReplacing(WriteTarget(path), text);
}

}  // namespace

bool RegisterUrlSchemes(const std::string& executablePath, const std::string& dataHome, const std::string& configHome) {
    if (!DesktopExecSafe(executablePath) || executablePath.front() != '/' || dataHome.empty() || configHome.empty())
        return false;
    const std::string applications = JoinPath(dataHome, "applications");
    const std::string entryPath = JoinPath(applications, kDesktopEntryName);
    const std::string listPath = JoinPath(configHome, "mimeapps.list");
    std::string oldEntry, oldList;
    if (!ReadSmallFile(entryPath, oldEntry) || !ReadSmallFile(listPath, oldList))
        return false;
    if (!CreateDirectories(applications) || !WriteWhenChanged(entryPath, oldEntry, DesktopEntryText(executablePath)))
        return false;
    const std::string list = MergeDefaultApplications(oldList,
                                                      {{kLaunchSchemeType, kDesktopEntryName + std::string(";")},
                                                       {kLaunchsSchemeType, kDesktopEntryName + std::string(";")}});
    return CreateDirectories(configHome) && WriteWhenChanged(listPath, oldList, list);
}

void RegisterUrlProtocols() {
    // A program replaced while it runs has no file left to name.
    const std::string executable = ExecutablePath();
    if (!IsFile(executable))
        return;
    (void)RegisterUrlSchemes(executable, GetSystemFolder(SystemFolder::CommonAppData),
                             GetSystemFolder(SystemFolder::LocalAppData));
}

}  // namespace kv
