#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "libs/files/ErrorPair.h"

namespace kv {

// The folder checks of the options dialog, apart from its windows.

// The check a folder picker makes of a new path: the nearest existing folder
// on the way up must take a new folder (when the path is missing) and a new
// file. The path itself is never created; what the check creates (the highest
// missing folder and a probe file) is removed again, and nothing that was there
// before. error is cleared on success; probed names the folder written to
// (empty when no part of the path exists: error {22, 0}).
struct FolderProbe {
    ErrorPair error;
    std::string probed;
};
FolderProbe ProbeFolder(const std::string& path);

// Why a folder path cannot be stored as a folder preference, or no error: a
// relative path (which would name a folder below the launcher's working
// folder) is {22, 0}, as a path without any existing part; a control
// character (a line feed would end the preference's line) is the system error
// of an invalid name; a path past the system's limit the one of a name too long.
ErrorPair RefuseFolder(std::string_view path);

// Makes the folder chosen at OK, with the missing folders above it, each
// 0755; true when it exists as a folder afterwards. With no existing part on
// the way up the pair gets {22, 0}.
bool PrepareTargetFolder(const std::string& path, ErrorPair& pair);

// Whether two folder paths name the same folder as text: byte for byte (the
// file system tells letter case apart), a trailing "/" aside.
bool SameFolderPath(std::string_view left, std::string_view right);

// The free-space rule for a folder whose data moves: on the volume it is on
// already nothing is needed; on another one the free bytes there must hold
// what the client reported the folder holds.
struct VolumeSpace {
    std::function<uint32_t(const std::string&)> volumeOf;
    std::function<uint64_t(const std::string&)> freeBytes;

    // VolumeId and FreeDiskSpace.
    static VolumeSpace System();
    bool HasRoom(const std::string& currentFolder, const std::string& newFolder, uint64_t reportedBytes) const;
};

}  // namespace kv
