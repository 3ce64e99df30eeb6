#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/services/FatalCode.h"

namespace kv {

// Writing a verified client file: into a temporary file in the same folder, then
// renamed into place, so no half-written file ever stands under the real name and
// a running executable is replaced, not overwritten.
struct ClientFileSaveResult {
    std::optional<FatalCode> code;  // none: saved; else CreateFile, ShortWrite or CloseFile
    int error = 0;                  // errno of the failed call

    bool Saved() const { return !code.has_value(); }
};

// Where a save of path writes before the rename: "NAME.partial-XXXXXX" next
// to it, the last six letters made unique. A name too long to take the 15
// more bytes within the system's limit of 255 is cut (at a character's
// start) to fit, so every name that may stand on disk can be saved.
std::string ClientFileTemporaryPattern(const std::string& path);

// The byte of a temporary file that its writer holds locked while it works
// on it: a cleaner, of this launcher or another, leaves such a file alone.
inline constexpr int64_t kClientFileLockByte = 0;

ClientFileSaveResult SaveClientFile(const std::string& path, const uint8_t* data, size_t size, bool executable);

// Gives an existing file the execute bit wherever it has the read bit; errno or 0.
int MakeExecutable(const std::string& path);

// True when entryName is exactly the temporary name a save of the client file
// fileName (no folder) uses: "NAME.partial-XXXXXX", NAME cut as above.
bool IsClientFileTemporaryName(std::string_view entryName, std::string_view fileName);

// Removes what saves cut short by a crash or a kill left behind: in the folder
// of each client file (the install folder or a folder below it, never reached
// through a link), the temporary files of that file's name, made by this
// user. Nothing else is touched, so the player's and the client's own files
// stay, a client file whose name has the temporary form too, and a temporary
// file that a writer holds locked (another launcher on the same folder still
// saving it). Where the folder has no locks a writer cannot be told from a
// leftover by its lock: such files go when alone says that no other launcher
// runs, and otherwise once they have not changed for a day. Gives how many
// files went.
size_t RemoveLeftoverClientFileSaves(const std::string& installFolder, const std::vector<std::string>& fileNames,
                                     bool alone = false);

}  // namespace kv
