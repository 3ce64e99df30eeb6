#pragma once
#include <string>
#include <utility>
#include <vector>

namespace kv {

// Key and value pairs of a URL's query, in the order they stand in the URL.
using QueryPairs = std::vector<std::pair<std::string, std::string>>;

// Appends the query pairs of url to pairs (which it does not clear). Nothing is
// decoded or trimmed; the first empty key, missing "=" or empty value ends the
// split and the pairs found before it stand.
void ParseQueryString(const std::string& url, QueryPairs& pairs);

// True when url begins with neither "http://" nor "https://" (case-sensitive):
// only such links may be handed to the browser.
bool LacksHttpScheme(const std::string& url);

}  // namespace kv
