#pragma once
#include <string>

class wxFileConfig;

namespace kv {

// The UI library's settings file, which holds what the client asked to keep
// (its window record) and the loading window's place. UI thread only.
class UiSettingsFile {
public:
    // Makes the settings file of name the UI library's settings, in the XDG
    // layout of folders.
    void Open(const std::string& name);
    // Writes what changed since the last store. A failure is told once on
    // standard error: there is no one else to tell at the launcher's end.
    void Store();

private:
    wxFileConfig* settings = nullptr;  // owned by the UI library once open
    std::string path;
    bool failureTold = false;
};

}  // namespace kv
