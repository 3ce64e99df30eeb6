#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>

namespace kv {

// The six sizes of the client's window the handshake sends.
struct ClientWindowSizes {
    int32_t minWidth = 0;
    int32_t minHeight = 0;
    int32_t maxWidth = 0;
    int32_t maxHeight = 0;
    int32_t preferredWidth = 0;
    int32_t preferredHeight = 0;
};

// What every part reads of the configuration document: one typed accessor per
// value, with its key and default spelled here alone, and the localised
// messages by their keys. Read-only: only the launch fills the document
// (ConfigWriter). Safe from any thread; every answer is a copy.
class ConfigView {
public:
    using Pairs = std::vector<std::pair<std::string, std::string>>;

    virtual ~ConfigView() = default;

    // The client's executable and the files it is made of ("download_name_N"
    // and its "download_crc_N" and "download_hash_N", N from 0). The count is
    // read as GetInt does; 0 when absent.
    std::string BinaryName() const;
    int32_t BinaryCount() const;
    std::string DownloadName(uint32_t index) const;
    std::string DownloadCrc(uint32_t index) const;
    std::string DownloadHash(uint32_t index) const;
    // Where the client files are fetched from.
    std::string Codebase() const;
    // The install folder's two levels below the launcher folder ("zel_branch" is
    // also the title's first tag).
    std::string CacheVariantSuffix() const;
    std::string Branch() const;

    // "title" alone, and the client window's title: "title" plus the branch
    // and stream tags.
    std::string Title() const;
    std::string WindowTitle() const;
    ClientWindowSizes WindowSizes() const;
    // True when "console" is set: the client writes to the launcher's terminal.
    bool HasConsole() const;
    // The pages the client's menu opens.
    std::string TermsUrl() const;
    std::string PrivacyUrl() const;
    // The vendor's driver page as a format ("%d" takes the vendor); none when absent.
    std::optional<std::string> GpuDriversUrlFormat() const;

    // The launcher version the document offers (0 when absent), and where its
    // setup program comes from (empty: the built-in address).
    int32_t LauncherVersion() const;
    int32_t LauncherSubVersion() const;
    std::string LauncherDownloadUrl() const;

    // A localised message, or the key itself when the document lacks it.
    std::string Message(const std::string& key) const;
    wxString MessageString(const std::string& key) const;
    virtual bool FindMessage(const std::string& key, std::string& text) const = 0;
    bool FindMessage(const std::string& key, wxString& text) const;

    // Appends "lang0", "lang1", ... up to "lang6", stopping at the first missing
    // one; true when at least one was appended.
    bool LanguageNames(wxArrayString& names) const;

    // The "param=" pairs for the client, in the order of the document (a key
    // that comes again keeps its first place and takes the later value).
    virtual Pairs Params() const = 0;

    // Integers read as atol does (leading white space, a sign, digits up to the
    // first other character, none gives 0), clamped to 32 bits.
    static int32_t ParseInt(const std::string& text);

protected:
    // "values" lookups by key, for the accessors above (and the store's tests).
    virtual bool FindValue(const std::string& key, std::string& value) const = 0;
    int32_t GetInt(const char* key, int32_t defaultValue) const;
    std::string GetString(const char* key) const;
};

}  // namespace kv
