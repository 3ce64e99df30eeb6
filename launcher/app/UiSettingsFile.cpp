#include "launcher/app/UiSettingsFile.h"

#include "libs/files/FileSystem.h"

#include <cstdio>

#include <wx/fileconf.h>
#include <wx/stdpaths.h>

namespace kv {

void UiSettingsFile::Open(const std::string& name) {
    wxStandardPaths::Get().SetFileLayout(wxStandardPaths::FileLayout_XDG);
    const wxString fileName = wxString::FromUTF8(name);
    path = wxFileConfig::GetLocalFileName(fileName, wxCONFIG_USE_LOCAL_FILE).utf8_string();
    settings = new wxFileConfig(fileName, "Corvell", wxEmptyString, wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
    delete wxConfigBase::Set(settings);
}

void UiSettingsFile::Store() {
    // The UI library writes a temporary file beside the settings and renames
    // it into place. Where a folder has the settings' name that rename fails
    // and the temporary file would stay behind, one more at every store and
    // at the library's own last one.
    const bool nameTaken = IsDirectory(path);
    if (nameTaken)
        settings->DisableAutoSave();
    else if (settings->Flush())
        return;
    if (!failureTold)
        std::fprintf(stderr, "kelvane-launcher: cannot store the settings in %s: %s\n", path.c_str(),
                     nameTaken ? "a folder has its name" : "writing it failed");
    failureTold = true;
}

}  // namespace kv
