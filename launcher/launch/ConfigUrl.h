#pragma once
#include "libs/text/UrlSplit.h"

#include <cstdint>
#include <functional>
#include <string>

namespace kv {

// Sub-codes of the fatal InvalidConfigUri error (the configuration URI is not usable).
enum class ConfigUriProblem : int32_t {
    None = 0,
    BadScheme = 1,
    PlaceholderWithoutName = 2,     // "$(" at the end, or no ":" after it
    PlaceholderWithoutDefault = 3,  // nothing after its ":", or no ")"
    PlaceholderRunaway = 4,         // placeholders keep bringing in placeholders
};

// Finds a preference by name; false when there is none.
using PreferenceLookup = std::function<bool(const std::string& name, std::string& value)>;

struct ExpandedConfigUri {
    ConfigUriProblem problem = ConfigUriProblem::None;
    std::string url;        // http or https, placeholders filled
    QueryPairs queryPairs;  // the query as written, before placeholders are filled
};

// Turns the configuration URI (our "kv-launch://" and "kv-launchs://" schemes,
// or plain http and https) into the URL to fetch. "$(name:default)" takes the
// preference name, or the default. The URI can come from any web page through
// the URL schemes, so placeholders never reveal the player's folders, and the
// filling is bounded so a value that brings itself in again cannot loop.
ExpandedConfigUri ExpandConfigUri(const std::string& configUri, const PreferenceLookup& lookup);

// Appends "?binaryType=N", or "&binaryType=N" when url already has a query.
void AppendBinaryType(std::string& url, int32_t binaryType);

}  // namespace kv
