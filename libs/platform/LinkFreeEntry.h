#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace kv {

// The system's limit of a path's length in bytes, its terminating NUL
// included (PATH_MAX): a longer path names nothing the system can open.
inline constexpr size_t kSystemPathLimit = 4096;

// One entry beneath a folder, reached without following any symbolic link:
// the folder is opened as named (it must not be a link itself; the folders
// above it are the caller's to trust), then each name of the relative path is
// entered below it, never through a link and never out of it. The entry's own
// folder stays open, so a later move works on what was checked. An empty
// relative path names the folder itself (its own parent is then opened as
// named). Closed when the object goes.
class LinkFreeEntry {
public:
    LinkFreeEntry(const std::string& folder, std::string_view relative);
    ~LinkFreeEntry();
    LinkFreeEntry(const LinkFreeEntry&) = delete;
    LinkFreeEntry& operator=(const LinkFreeEntry&) = delete;

    bool IsOpen() const { return parent >= 0; }
    // Why it did not open (an errno value; ELOOP for a link on the way).
    int Error() const { return error; }

    // Moves the entry to target's place, never replacing what is there; a
    // regular file moves to another file system as a copy that then replaces
    // nothing either, followed by the removal of the source. False with errno
    // telling why.
    bool MoveTo(const LinkFreeEntry& target) const;

private:
    bool OpenBeneath(int folder, std::string_view path);
    bool CopyAcross(const LinkFreeEntry& target) const;

    int parent = -1;  // the folder that holds the entry
    std::string name;
    int error = 0;
};

}  // namespace kv
