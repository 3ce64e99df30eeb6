#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>

namespace kv {

// The configuration document: client parameters, localised messages and plain
// values, parsed once from the Windows-1252 body the configuration server sends.
//
// The document is filled by the "Download" thread and read by every thread
// at any time, so a parse builds a whole new document and publishes it in one
// swap under a short lock: a reader takes the document it finds and sees the old
// one or the new one, never a half-filled one. Lookups return copies for the
// same reason.
class ConfigStore {
public:
    using Pairs = std::vector<std::pair<std::string, std::string>>;

    ConfigStore();

    // Replaces the whole document with the one parsed from body.
    void Parse(const uint8_t* body, size_t size);
    void Parse(const std::string& body);

    // "values" lookups. Integers read as atol does (leading white space, a sign,
    // digits up to the first other character, none gives 0), clamped to 32 bits.
    int32_t GetInt(const char* key, int32_t defaultValue) const;
    std::string GetString(const char* key) const;
    std::string GetStringOrDefault(const char* key) const;
    bool FindValue(const std::string& key, std::string& value) const;

    // The client window's title: "title" plus the branch and stream tags.
    std::string WindowTitle() const;

    // A localised message, or the key itself when the document lacks it.
    std::string Message(const std::string& key) const;
    wxString MessageString(const std::string& key) const;
    bool FindMessage(const std::string& key, wxString& text) const;
    bool FindMessage(const std::string& key, std::string& text) const;

    // Appends "lang0", "lang1", ... up to "lang6", stopping at the first missing
    // one; true when at least one was appended.
    bool LanguageNames(wxArrayString& names) const;

    // The "param=" pairs for the client, in the order of the document (a key
    // that comes again keeps its first place and takes the later value).
    Pairs Params() const;

    // The atol reading of GetInt, for tests and for readers of raw values.
    static int32_t ParseInt(const std::string& text);

private:
    struct Document {
        Pairs params;
        std::unordered_map<std::string, std::string> messages;
        std::unordered_map<std::string, std::string> values;
    };

    static void ParseLine(const std::string& line, Document& document,
                          std::unordered_map<std::string, size_t>& paramIndex);
    std::shared_ptr<const Document> Current() const;

    mutable std::mutex documentMutex;  // guards the pointer only, never held while parsing
    std::shared_ptr<const Document> document;
};

}  // namespace kv
