#pragma once
#include <string>

#include <wx/config.h>
#include <wx/fileconf.h>

namespace kv {

// The UI library's configuration kept in a file of the test's own, current
// while the object lives.
class UiConfigFile {
public:
    explicit UiConfigFile(std::string path) : path(std::move(path)) { Reopen(); }
    ~UiConfigFile() { delete wxConfigBase::Set(nullptr); }
    UiConfigFile(const UiConfigFile&) = delete;
    UiConfigFile& operator=(const UiConfigFile&) = delete;

    // Saves and drops the current configuration, then reads the file afresh.
    void Reopen() {
        delete wxConfigBase::Set(nullptr);
        wxConfigBase::Set(new wxFileConfig(wxEmptyString, wxEmptyString, wxString::FromUTF8(path), wxEmptyString,
                                           wxCONFIG_USE_LOCAL_FILE));
    }

private:
    std::string path;
};

}  // namespace kv
