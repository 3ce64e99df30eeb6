#include "launcher/app/UiSettingsFile.h"

#include "libs/files/FileSystem.h"
#include "libs/files/Path.h"
#include "libs/files/TempFile.h"

#include <cstdio>

#include <wx/fileconf.h>
#include <wx/mstream.h>
#include <wx/stdpaths.h>

namespace kv {

void UiSettingsFile::Open(const std::string& name, bool nameHeld) {
    wxStandardPaths::Get().SetFileLayout(wxStandardPaths::FileLayout_XDG);
    const wxString fileName = wxString::FromUTF8(name);
    path = wxFileConfig::GetLocalFileName(fileName, wxCONFIG_USE_LOCAL_FILE).utf8_string();
    // One launcher at a time holds a name: to its holder, a temporary file of
    // this name is what a store of an earlier run left when it was cut short.
    if (nameHeld)
        RemoveLeftoverTempFiles(path);
    settings = new wxFileConfig(fileName, "Corvell", wxEmptyString, wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
    // The library's own write removes the old file before it renames the new
    // one into place, and changes the process's umask for a new file: it never
    // writes, not even as it is deleted.
    settings->DisableAutoSave();
    delete wxConfigBase::Set(settings);
    stored = Content().value_or(std::string());
}

std::optional<std::string> UiSettingsFile::Content() const {
    wxMemoryOutputStream out;
    // The library reads its files as UTF-8 unless they say otherwise.
    if (!settings->Save(out, wxConvUTF8))
        return std::nullopt;
    std::string bytes(out.GetSize(), '\0');
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

void UiSettingsFile::Store() {
    if (settings == nullptr)
        return;
    const std::optional<std::string> content = Content();
    if (!content) {
        TellFailure("its content cannot be made");
        return;
    }
    if (*content == stored)
        return;
    if (IsDirectory(path)) {
        TellFailure("a folder has its name");
        return;
    }
    const std::string folder = ParentPath(path);
    if (!folder.empty() && !CreateDirectories(folder)) {
        TellFailure("its folder cannot be made");
        return;
    }
    if (!WriteFileReplacing(path, *content)) {
        TellFailure("writing it failed");
        return;
    }
    stored = *content;
}

void UiSettingsFile::TellFailure(const char* why) {
    if (!failureTold)
        std::fprintf(stderr, "kelvane-launcher: cannot store the settings in %s: %s\n", path.c_str(), why);
    failureTold = true;
}

}  // namespace kv
