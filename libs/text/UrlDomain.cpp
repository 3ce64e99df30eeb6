/*
 * Checks that a URL's host is a given domain or exactly one label under it, by literal comparison
 * after the scheme, with an optional port and a required "/" after the host.
 */
#include "libs/text/UrlDomain.h"

namespace kv {

namespace {

bool IsLabelCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

// The domain, literally, at `at`, then an optional ":digits" and a "/".
bool DomainEndsHostAt(const std::string& url, size_t at, const std::string& domain) {
    if (url.compare(at, domain.size(), domain) != 0)
        return false;
    size_t position = at + domain.size();
    if (position < url.size() && url[position] == ':') {
        // A ":" must be followed by at least one digit, so "x.test:/" is rejected.
        const size_t digits = ++position;
        while (position < url.size() && url[position] >= '0' && url[position] <= '9')
            ++position;
        if (position == digits)
            return false;
    }
    return position < url.size() && url[position] == '/';
}

}  // namespace

bool IsUrlOnDomain(const std::string& url, const std::string& domain, bool httpsOnly) {
    if (domain.empty())
        return false;
    size_t host;
    if (!httpsOnly && url.rfind("http://", 0) == 0)
        host = 7;
    else if (url.rfind("https://", 0) == 0)
        host = 8;
    else
        return false;
    if (DomainEndsHostAt(url, host, domain))
        return true;
    // One label under the domain: "[a-z0-9-]+." in front of it.
    size_t label = host;
    while (label < url.size() && IsLabelCharacter(url[label]))
        ++label;
    return label > host && label < url.size() && url[label] == '.' && DomainEndsHostAt(url, label + 1, domain);
}

}  // namespace kv
