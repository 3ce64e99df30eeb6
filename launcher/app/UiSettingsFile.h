#pragma once
#include <optional>
#include <string>

class wxFileConfig;

namespace kv {

// The UI library's settings file, which holds what the client asked to keep
// (its window record) and the loading window's place. The UI library reads
// it; this class alone writes it, in one step, never removing the old file
// first. UI thread only.
class UiSettingsFile {
public:
    // Makes the settings file of name the UI library's settings, in the XDG
    // layout of folders. A launcher that holds the name (its instance slot)
    // also removes what an earlier store cut short left beside it; one that
    // does not might remove the temporary file of a store under way.
    void Open(const std::string& name, bool nameHeld);
    // Writes the settings when they changed since they were read or last
    // stored: whole, to a temporary file beside the settings file, flushed to
    // disk and then renamed over it, so the old file stays whole until the new
    // one is in place. It returns once the new file is there or the store has
    // failed; how long that takes is how long the disk takes to write a few
    // kilobytes and flush them. A failure is told once on standard error:
    // there is no one else to tell at the launcher's end.
    void Store();

    const std::string& Path() const { return path; }

private:
    // The file's content as the UI library would write it; none when it
    // cannot say.
    std::optional<std::string> Content() const;
    void TellFailure(const char* why);

    wxFileConfig* settings = nullptr;  // owned by the UI library once open
    std::string path;
    std::string stored;  // what the file holds, as read or last written
    bool failureTold = false;
};

}  // namespace kv
