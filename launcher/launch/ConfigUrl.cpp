/*
 * Checks the configuration URI, rewrites its scheme to http or https and records its query pairs.
 * It then fills each "$(name:default)" placeholder, always taking the first one left in the text.
 * Preferences that hold the player's folders are never looked up. A count bound and a length bound
 * stop a fill that keeps producing placeholders.
 */
#include "launcher/launch/ConfigUrl.h"

#include <array>

namespace kv {

namespace {

// Preferences that hold the player's own folders: never sent to a server.
bool IsPrivatePreference(const std::string& name) {
    return name == "cache_folder" || name == "user_folder";
}

// Bounds of the placeholder filling: generous for real URIs, fatal for loops.
constexpr int kMaxPlaceholders = 64;
constexpr size_t kMaxUrlLength = 8192;

bool ReplaceScheme(std::string& url) {
    struct Scheme {
        const char* from;
        const char* to;
    };
    constexpr std::array<Scheme, 4> kSchemes{{
        {"kv-launch://", "http://"},
        {"kv-launchs://", "https://"},
        {"http://", "http://"},
        {"https://", "https://"},
    }};
    for (const Scheme& scheme : kSchemes) {
        const std::string from = scheme.from;
        if (url.starts_with(from)) {
            url.replace(0, from.size(), scheme.to);
            return true;
        }
    }
    return false;
}

bool HasControlCharacter(const std::string& text) {
    // Bytes are read unsigned, so UTF-8 bytes above 0x7F pass and only ASCII control characters
    // and DEL are refused.
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F)
            return true;
    }
    return false;
}

}  // namespace

ExpandedConfigUri ExpandConfigUri(const std::string& configUri, const PreferenceLookup& lookup) {
    ExpandedConfigUri result;
    std::string u = configUri;
    // A link from any web page arrives here: an overlong one or one with a
    // control character is no URI of ours.
    if (u.size() > kMaxUrlLength || HasControlCharacter(u) || !ReplaceScheme(u)) {
        result.problem = ConfigUriProblem::BadScheme;
        return result;
    }
    ParseQueryString(u, result.queryPairs);

    int filled = 0;
    // The search restarts at the beginning after each replacement, so a filled value that itself
    // contains "$(" is expanded too. For "?l=$(lang:en)" with no stored lang, the result is
    // "?l=en".
    for (size_t p = u.find("$("); p != std::string::npos; p = u.find("$(")) {
        const size_t colon = p + 2 < u.size() ? u.find(':', p + 2) : std::string::npos;
        if (colon == std::string::npos) {
            result.problem = ConfigUriProblem::PlaceholderWithoutName;
            return result;
        }
        const size_t close = colon + 1 < u.size() ? u.find(')', colon + 1) : std::string::npos;
        if (close == std::string::npos) {
            result.problem = ConfigUriProblem::PlaceholderWithoutDefault;
            return result;
        }
        const std::string name = u.substr(p + 2, colon - (p + 2));
        std::string value = u.substr(colon + 1, close - (colon + 1));
        std::string stored;
        // A private name, an empty lookup or an unknown preference leaves the default in place.
        if (!IsPrivatePreference(name) && lookup && lookup(name, stored))
            value = stored;
        u.replace(p, close - p + 1, value);
        if (++filled > kMaxPlaceholders || u.size() > kMaxUrlLength) {
            result.problem = ConfigUriProblem::PlaceholderRunaway;
            return result;
        }
    }
    result.url = std::move(u);
    return result;
}

void AppendBinaryType(std::string& url, int32_t binaryType) {
    url += url.find('?') == std::string::npos ? "?binaryType=" : "&binaryType=";
    url += std::to_string(binaryType);
}

}  // namespace kv
