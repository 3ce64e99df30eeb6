#pragma once
#include <string>

namespace kv {

// True when url is an http or https URL (https only when httpsOnly is set)
// whose host is the domain or one label under it ("[a-z0-9-]+."), with an
// optional port, followed by a path: "^https?://([a-z0-9-]+\.)?DOMAIN(:[0-9]+)?/"
// with the domain's dots escaped, so it matches only on a label boundary.
bool IsUrlOnDomain(const std::string& url, const std::string& domain, bool httpsOnly);

}  // namespace kv
