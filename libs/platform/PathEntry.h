#pragma once
#include <cstdint>
#include <string>

namespace kv {

// The entry a path names in its folder: what it is, and its creation,
// removal and renaming. A failure returns false with errno telling why.

enum class PathKind { Missing, Folder, RegularFile, Other };

// What the path names, following symbolic links; Missing also for the empty
// path and for a path that cannot be looked at.
PathKind KindOfPath(const std::string& path);
// The same without following a link in the last part: a link is Other.
PathKind KindOfEntry(const std::string& path);
// The number of the file system that holds the existing path.
bool DeviceOfPath(const std::string& path, uint64_t& device);

// Creates one folder with the permission bits (before the umask); an existing
// path fails with EEXIST.
bool MakeFolder(const std::string& path, uint32_t permissions);
// Removes a name that is not a folder.
bool RemoveEntry(const std::string& path);
// Removes an empty folder.
bool RemoveEmptyFolder(const std::string& path);
// Renames source to target, replacing what target names.
bool RenameReplacing(const std::string& source, const std::string& target);
// Renames source to target only when target names nothing (EEXIST otherwise),
// in one step; EINVAL where the file system cannot refuse in the rename.
bool RenameNoReplace(const std::string& source, const std::string& target);

}  // namespace kv
