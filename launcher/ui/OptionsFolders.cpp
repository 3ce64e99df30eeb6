#include "launcher/ui/OptionsFolders.h"

#include <cerrno>

#include "launcher/settings/DefaultFolders.h"
#include "libs/files/FileSystem.h"
#include "libs/files/Path.h"
#include "libs/files/TempFile.h"
#include "libs/platform/PathEntry.h"
#include "libs/platform/SystemErrorMap.h"

namespace kv {

namespace {

constexpr uint32_t kFolderMode = 0755;
constexpr const char* kProbeName = ".corvell_launcher";

// The path's parts that are missing, the highest one first; empty when the
// path exists. ancestor gets the nearest existing folder (empty: none exists).
std::string HighestMissing(const std::string& path, std::string& ancestor) {
    std::string top;
    ancestor = path;
    while (!ancestor.empty() && !PathExists(ancestor)) {
        top = ancestor;
        ancestor = ParentPath(ancestor);
    }
    return top;
}

// Writes a new file into folder and removes it again. The file has a name
// of its own, made without following a link, so no file that was there before
// is ever truncated or removed.
ErrorPair ProbeWrite(const std::string& folder) {
    ErrorPair error;
    TempFile probe(JoinPath(folder, kProbeName), JoinPath(folder, std::string(kProbeName) + "XXXXXX"), &error);
    if (!probe.IsOpen() && !error.IsError())
        error = ErrorPair::FromErrno(EIO);
    return error;  // the probe file goes with the object
}

}  // namespace

ErrorPair RefuseFolder(std::string_view path) {
    for (const char c : path)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return ErrorPair::System(kErrorInvalidName);
    if (!WithinPathLimit(path))
        return ErrorPair::System(kErrorFilenameTooLong);
    if (path.empty() || path.front() != '/')
        return ErrorPair::FromErrno(EINVAL);
    return {};
}

FolderProbe ProbeFolder(const std::string& path) {
    FolderProbe result;
    result.error = RefuseFolder(path);
    if (result.error.IsError())
        return result;
    std::string ancestor;
    std::string top = HighestMissing(path, ancestor);
    if (ancestor.empty()) {
        result.error = ErrorPair::FromErrno(EINVAL);
        return result;
    }
    if (top.empty())
        top = ancestor;  // the path itself exists
    result.probed = top;
    // Only a folder this check made itself is removed afterwards: one made
    // meanwhile by someone else is theirs.
    bool created = false;
    if (!PathExists(top)) {
        created = MakeFolder(top, kFolderMode);
        if (!created && errno != EEXIST) {
            result.error = ErrorPair::SystemFromErrno(errno);
            return result;
        }
    }
    result.error = ProbeWrite(top);
    if (created)
        RemoveEmptyDirectory(top);
    return result;
}

bool PrepareTargetFolder(const std::string& path, ErrorPair& pair) {
    pair = RefuseFolder(path);
    if (pair.IsError())
        return false;
    if (IsDirectory(path))
        return true;
    std::string ancestor;
    HighestMissing(ParentPath(path), ancestor);
    if (ancestor.empty()) {
        pair = ErrorPair::FromErrno(EINVAL);
        return false;
    }
    // The missing folders above the path, then the path itself.
    if (!CreateDirectories(path, &pair))
        return false;
    if (IsDirectory(path))
        return true;
    pair = ErrorPair::FromErrno(ENOTDIR);  // a file holds the name
    return false;
}

bool SameFolderPath(std::string_view left, std::string_view right) {
    auto trimmed = [](std::string_view path) {
        if (path.size() > 1 && path.back() == '/')
            path.remove_suffix(1);
        return path;
    };
    return trimmed(left) == trimmed(right);
}

VolumeSpace VolumeSpace::System() {
    return VolumeSpace{VolumeId, FreeDiskSpace};
}

bool VolumeSpace::HasRoom(const std::string& currentFolder, const std::string& newFolder,
                          uint64_t reportedBytes) const {
    if (volumeOf(currentFolder) == volumeOf(newFolder))
        return true;
    return reportedBytes <= freeBytes(newFolder);
}

}  // namespace kv
