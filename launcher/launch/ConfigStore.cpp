/*
 * Converts the configuration body from Windows-1252 to UTF-8 and parses it line by line into a
 * fresh document of ordered parameters, messages and plain values, then publishes it by swapping a
 * shared pointer under the mutex. Every lookup first takes the current pointer through Current, so
 * it reads one whole document even while another thread parses. A missing message falls back to
 * its key, and a missing value to empty text or the caller's default. Integers go through
 * ParseInt's saturating reading.
 */
#include "launcher/launch/ConfigStore.h"

#include "libs/text/Cp1252.h"

#include <climits>
#include <utility>

namespace kv {

namespace {

const std::string kMessagePrefix = "msg=";
const std::string kParamPrefix = "param=";

// Each two-character sequence backslash-n becomes a line feed; any other backslash is kept, and so
// is a trailing one.
std::string ExpandLineFeeds(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += value[i];
        }
    }
    return out;
}

bool IsCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

// Starts with an empty document, so lookups before the first Parse find nothing rather than
// following a null pointer.
ConfigStore::ConfigStore() : document(std::make_shared<const Document>()) {}

// The caller's copy of the pointer keeps that document alive while it reads, even if a parse swaps
// in a new one.
std::shared_ptr<const ConfigStore::Document> ConfigStore::Current() const {
    std::lock_guard lock(documentMutex);
    return document;
}

void ConfigStore::Parse(const std::string& body) {
    Parse(reinterpret_cast<const uint8_t*>(body.data()), body.size());
}

void ConfigStore::Parse(const uint8_t* body, size_t size) {
    std::string text;
    Cp1252ToUtf8(body, size, text);

    auto parsed = std::make_shared<Document>();
    std::unordered_map<std::string, size_t> paramIndex;
    size_t start = 0;
    // Carriage returns and line feeds each end a line, so a CRLF pair leaves an empty piece that
    // is skipped like any blank line. Running while start is at most the size lets a last line
    // with no terminator still be read.
    while (start <= text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            ParseLine(text.substr(start, end - start), *parsed, paramIndex);
        start = end + 1;
    }
    std::shared_ptr<const Document> old;
    {
        std::lock_guard lock(documentMutex);
        old = std::exchange(document, std::move(parsed));
    }
    // The old document is released here, outside the lock.
}

void ConfigStore::ParseLine(const std::string& line, Document& doc,
                            std::unordered_map<std::string, size_t>& paramIndex) {
    // line is never empty here, because Parse passes only pieces longer than zero, so line[0] is
    // valid.
    if (line[0] == '#' || line.starts_with("//"))
        return;
    if (line.starts_with(kMessagePrefix)) {
        // The key runs from after "msg=" to the next '='. A line with no further '=' is dropped.
        // For "msg=hello=Hi" the key is hello and the text is Hi.
        const size_t equals = line.find('=', kMessagePrefix.size());
        if (line.size() > kMessagePrefix.size() && equals != std::string::npos) {
            const std::string key = line.substr(kMessagePrefix.size(), equals - kMessagePrefix.size());
            doc.messages[key] = ExpandLineFeeds(line.substr(equals + 1));
        }
        return;
    }
    if (line.starts_with(kParamPrefix)) {
        const size_t equals = line.find('=', kParamPrefix.size());
        if (line.size() > kParamPrefix.size() && equals != std::string::npos) {
            std::string key = line.substr(kParamPrefix.size(), equals - kParamPrefix.size());
            std::string value = line.substr(equals + 1);
            const auto known = paramIndex.find(key);
            if (known != paramIndex.end()) {
                doc.params[known->second].second = std::move(value);
            } else {
                paramIndex.emplace(key, doc.params.size());
                doc.params.emplace_back(std::move(key), std::move(value));
            }
        }
        return;
    }
    // Any other line splits at its first '=', so a value may itself contain '='. A later line with
    // the same key replaces the earlier value, and a line without '=' is ignored.
    const size_t equals = line.find('=');
    if (equals != std::string::npos)
        doc.values[line.substr(0, equals)] = line.substr(equals + 1);
}

int32_t ConfigStore::ParseInt(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && IsCSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Accumulate with a bound so a long run of digits saturates instead of overflowing.
    const int64_t limit = negative ? -static_cast<int64_t>(INT32_MIN) : INT32_MAX;
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > limit)
            value = limit;
    }
    return static_cast<int32_t>(negative ? -value : value);
}

bool ConfigStore::FindValue(const std::string& key, std::string& value) const {
    const auto doc = Current();
    const auto found = doc->values.find(key);
    if (found == doc->values.end())
        return false;
    value = found->second;
    return true;
}

int32_t ConfigStore::GetInt(const char* key, int32_t defaultValue) const {
    std::string value;
    // A present key whose text holds no digits gives 0, not defaultValue.
    return FindValue(key, value) ? ParseInt(value) : defaultValue;
}

std::string ConfigStore::GetString(const char* key) const {
    std::string value;
    FindValue(key, value);
    return value;
}

// Gives the same result as GetString: empty text for a missing key.
std::string ConfigStore::GetStringOrDefault(const char* key) const {
    return GetString(key);
}

// Each non-empty tag is appended in this fixed order; title "Game" with zel_branch "main" gives
// "Game [ZEL: main]".
std::string ConfigStore::WindowTitle() const {
    std::string title = GetString("title");
    const std::pair<const char*, const char*> tags[] = {
        {"zel_branch", " [ZEL: "}, {"server_branch", " [Server: "}, {"stream", " [P4: "}};
    for (const auto& [key, opening] : tags) {
        const std::string value = GetString(key);
        if (!value.empty())
            title += opening + value + "]";
    }
    return title;
}

bool ConfigStore::FindMessage(const std::string& key, std::string& text) const {
    const auto doc = Current();
    const auto found = doc->messages.find(key);
    if (found == doc->messages.end())
        return false;
    text = found->second;
    return true;
}

bool ConfigStore::FindMessage(const std::string& key, wxString& text) const {
    std::string utf8;
    if (!FindMessage(key, utf8))
        return false;
    text = wxString::FromUTF8(utf8.data(), utf8.size());
    return true;
}

std::string ConfigStore::Message(const std::string& key) const {
    std::string text;
    return FindMessage(key, text) ? text : key;
}

wxString ConfigStore::MessageString(const std::string& key) const {
    const std::string text = Message(key);
    return wxString::FromUTF8(text.data(), text.size());
}

bool ConfigStore::LanguageNames(wxArrayString& names) const {
    bool appended = false;
    // A gap ends the list, so lang2 is never read when lang1 is missing.
    for (int i = 0; i <= 6; ++i) {
        wxString name;
        if (!FindMessage("lang" + std::to_string(i), name))
            break;
        names.Add(name);
        appended = true;
    }
    return appended;
}

ConfigStore::Pairs ConfigStore::Params() const {
    // The vector is copied out of the current document, so the caller's list stays as it is after
    // a later Parse.
    return Current()->params;
}

}  // namespace kv
