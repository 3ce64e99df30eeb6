#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "libs/files/ErrorPair.h"
#include "libs/platform/ByteLock.h"

namespace kv {

// Tests, folder creation, removal, moves and copies on UTF-8 paths. None of
// them throws or keeps state; any thread may call them. A symbolic link
// counts as what it points to. Where a pair is given, a failure reports the
// system's cause as ErrorPair::SystemFromErrno unless said otherwise.

bool PathExists(const std::string& path);
// Exists and is not a folder.
bool IsFile(const std::string& path);
bool IsDirectory(const std::string& path);

// Creates one folder, mode 0755: every user may read and enter it, only its
// owner may write (no folder of ours is writable by everyone). An existing
// path counts as success. The pair is cleared on success.
bool CreateDirectoryForEveryone(const std::string& path, ErrorPair* pair = nullptr);
// Creates the folder and every missing folder above it (each 0755). True
// when the path exists afterwards, or already did (whatever it is). Stops at
// the first folder it cannot make, with that folder's error in the pair.
bool CreateDirectories(const std::string& path, ErrorPair* pair = nullptr);

// Deletes a file (not a folder: {0, 1006} and nothing deleted). Success
// leaves the pair as it was.
bool RemoveFile(const std::string& path, ErrorPair* pair = nullptr);
// Removes a folder only when it is empty.
bool RemoveEmptyDirectory(const std::string& path);

// Moves a file or folder; never replaces an existing target ({0, 183}). A
// file moves across file systems as a copy that is then deleted at the
// source; a folder does not. The pair is cleared on success.
bool MovePath(const std::string& source, const std::string& target, ErrorPair* pair = nullptr);
// Copies a regular file, replacing the target as a whole (it is written next
// to it and renamed into place); the copy keeps the source's permissions.
bool CopyPath(const std::string& source, const std::string& target);

// A 32-bit number naming the file system that holds the path's nearest
// existing ancestor (the working folder's for a relative path with none); 0
// when none is found. Two paths on one file system give the same number.
uint32_t VolumeId(const std::string& path);
// The nearest ancestor of path (path itself included) that exists; "." when
// a relative path has none.
std::string NearestExistingPath(const std::string& path);

// Deletes the regular files directly inside folder/subfolder whose names
// matches accepts, and gives how many went. Nothing is reached through a
// symbolic link: the folder, each name of subfolder ("a/b", may be empty)
// and each entry are opened or removed only when they are not links. One
// read of the folder, so cheap on folders of many files; a folder that is
// missing or cannot be read removes nothing.
size_t RemoveFilesMatching(const std::string& folder, std::string_view subfolder,
                           const std::function<bool(std::string_view)>& matches);
// The same, sparing every file whose byte at lockOffset another open file
// description holds locked (a writer, of this process or another, still at
// work on it) and every file of another user; on a file system without locks,
// lockless tells whether a file goes.
size_t RemoveUnlockedFilesMatching(const std::string& folder, std::string_view subfolder,
                                   const std::function<bool(std::string_view)>& matches, int64_t lockOffset,
                                   LocklessFile lockless);

}  // namespace kv
