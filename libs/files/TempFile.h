#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "libs/files/ErrorPair.h"

namespace kv {

// A new file next to a target path (same folder, so same file system), that
// takes the target's place only when Commit succeeds. Until then the target
// stays as it was; a temporary file not committed is removed when the object
// goes. The file is created 0600, close-on-exec, and never follows a link.
class TempFile {
public:
    TempFile(std::string targetPath, ErrorPair* pair = nullptr);
    // The same with a temporary name of the caller's: tempPattern is a path in
    // the target's folder whose last "XXXXXX" becomes the unique part; what
    // follows it (an extension such as ".otf") stays.
    TempFile(std::string targetPath, std::string tempPattern, ErrorPair* pair = nullptr);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    bool IsOpen() const { return descriptor >= 0; }
    int Descriptor() const { return descriptor; }
    const std::string& Path() const { return tempPath; }

    // Writes all bytes (a short write is retried); false with {errno, 0}.
    bool WriteAll(std::string_view bytes, ErrorPair* pair = nullptr);
    // Flushes the file to disk and closes it; on failure the temporary file goes.
    // Commit does this itself when it has not been done.
    bool Close(ErrorPair* pair = nullptr);
    // Flushes the file to disk, closes it and renames it to the target: over
    // an existing target when replace is set, else only when there is none
    // (then an existing target fails with EEXIST in the pair).
    bool Commit(bool replace, ErrorPair* pair = nullptr);

private:
    void Create(ErrorPair* pair);
    void Discard();

    std::string targetPath;
    std::string tempPath;
    int descriptor = -1;
};

// Writes bytes to path through a TempFile, replacing the old file only once
// the new one is complete on disk; on any failure the old file is untouched.
// The new file keeps the old one's permission bits and owner (a new one is
// 0600, the player's).
bool WriteFileReplacing(const std::string& path, std::string_view bytes, ErrorPair* pair = nullptr);

// The six letters or digits mkstemp puts in place of a name's "XXXXXX".
bool IsUniqueNameSuffix(std::string_view text);
// True when name is exactly what a TempFile for a target named targetName
// (no folder) is called, ".NAME.XXXXXX": how the leftovers of a write cut
// short by a crash or a kill are told from every other file.
bool IsTempFileNameFor(std::string_view name, std::string_view targetName);
// Removes the temporary files that writes of targetPath cut short by a crash
// or a kill left beside it; gives how many went. Only for a target no one else
// is writing meanwhile.
size_t RemoveLeftoverTempFiles(const std::string& targetPath);

}  // namespace kv
