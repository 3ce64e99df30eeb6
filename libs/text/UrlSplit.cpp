#include "libs/text/UrlSplit.h"

namespace kv {

void ParseQueryString(const std::string& url, QueryPairs& pairs) {
    if (pairs.capacity() - pairs.size() < 2)
        pairs.reserve(pairs.size() + 2);
    size_t separator = url.find('?');
    if (separator == std::string::npos)
        return;
    for (;;) {
        const size_t keyStart = separator + 1;
        if (keyStart >= url.size())
            return;
        // The "=" is searched in the whole rest of the URL, so a segment without
        // one joins the next segment's key.
        const size_t equals = url.find('=', keyStart);
        if (equals == std::string::npos || equals == keyStart)
            return;
        const size_t valueStart = equals + 1;
        size_t valueEnd = url.find('&', valueStart);
        if (valueEnd == std::string::npos)
            valueEnd = url.size();
        if (valueEnd <= valueStart)
            return;
        pairs.emplace_back(url.substr(keyStart, equals - keyStart), url.substr(valueStart, valueEnd - valueStart));
        separator = valueEnd;
    }
}

bool LacksHttpScheme(const std::string& url) {
    return !url.starts_with("http://") && !url.starts_with("https://");
}

}  // namespace kv
