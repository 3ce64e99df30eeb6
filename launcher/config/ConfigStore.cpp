/*
 * Parses configuration text, decoded from CP-1252 to UTF-8, into an immutable document of plain
 * values, messages and ordered params. It publishes the document by swapping a shared pointer
 * under a mutex. Readers copy that pointer and keep reading their snapshot even while a new parse
 * replaces it.
 */
#include "launcher/config/ConfigStore.h"

#include "libs/text/Cp1252.h"

#include <utility>

namespace kv {

namespace {

const std::string kMessagePrefix = "msg=";
const std::string kParamPrefix = "param=";

// Turns each two-character backslash-n sequence into a newline; for example the four characters a,
// backslash, n, b become a, newline, b. A lone trailing backslash is kept.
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

}  // namespace

ConfigStore::ConfigStore() : document(std::make_shared<const Document>()) {}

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
    // Lines end at CR or LF, and the last line needs no terminator. A CRLF pair leaves an empty
    // segment, which the end > start test skips; that test also guarantees ParseLine never sees an
    // empty line.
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
    if (line[0] == '#' || line.starts_with("//"))
        return;
    // For msg=key=text, the key runs up to the next '=' after the prefix, and the text has its
    // backslash-n sequences expanded. A later line with the same key replaces the text.
    if (line.starts_with(kMessagePrefix)) {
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
            // A repeated param keeps its first position in the list but takes the later value:
            // param=a=1, param=b=2, param=a=3 gives [(a,3),(b,2)].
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
    // Any other line splits at its first '='; lines without one are dropped, and a repeated key
    // keeps the last value.
    const size_t equals = line.find('=');
    if (equals != std::string::npos)
        doc.values[line.substr(0, equals)] = line.substr(equals + 1);
}

bool ConfigStore::FindValue(const std::string& key, std::string& value) const {
    const auto doc = Current();
    const auto found = doc->values.find(key);
    if (found == doc->values.end())
        return false;
    value = found->second;
    return true;
}

std::string ConfigStore::GetStringOrDefault(const char* key) const {
    return GetString(key);
}

bool ConfigStore::FindMessage(const std::string& key, std::string& text) const {
    const auto doc = Current();
    const auto found = doc->messages.find(key);
    if (found == doc->messages.end())
        return false;
    text = found->second;
    return true;
}

ConfigStore::Pairs ConfigStore::Params() const {
    return Current()->params;
}

}  // namespace kv
