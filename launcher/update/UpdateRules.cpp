/*
 * Decides which addresses count as the maker's https and which setup source to use, and builds the
 * installer's command line from one switch list that both the text form and the argument vector
 * share.
 */
#include "launcher/update/UpdateRules.h"

#include "BuildConfig.h"
#include "libs/text/UrlDomain.h"

#include <algorithm>

namespace kv {

namespace {

constexpr const char* kLocalPrefix = "file:";
const char* const kSetupSwitches[] = {"/SP-", "/VERYSILENT", "/SUPPRESSMSGBOXES", "/CLOSEAPPLICATIONS",
                                      "/RESTARTAPPLICATIONS"};

}  // namespace

bool IsMakersHttpsUrl(const std::string& url) {
    return IsUrlOnDomain(url, KV_MAKER_DOMAIN, true);
}

bool CameOverMakersHttps(const std::vector<std::string>& hops) {
    // An empty hop list is refused, because a transfer that asked nowhere proves nothing.
    return !hops.empty() && std::all_of(hops.begin(), hops.end(), IsMakersHttpsUrl);
}

SetupSource ChooseSetupSource(const std::string& configured, const std::string& defaultUrl) {
    const std::string& url = configured.empty() ? defaultUrl : configured;
    // rfind at position 0 tests only for a prefix: "file:C:\x.exe" yields LocalFile "C:\x.exe",
    // while "File:..." falls through to the https check and a bare "file:" is refused.
    if (url.rfind(kLocalPrefix, 0) == 0) {
        std::string path = url.substr(std::char_traits<char>::length(kLocalPrefix));
        if (path.empty())
            return {};
        return {SetupSourceKind::LocalFile, path};
    }
    if (IsMakersHttpsUrl(url))
        return {SetupSourceKind::Download, url};
    return {};
}

std::string SetupCommandText() {
    std::string text = kSetupFileName;
    for (const char* item : kSetupSwitches)
        text.append(" ").append(item);
    // Only the shown text is cut here; SetupArguments keeps every switch.
    if (text.size() > kSetupCommandTextMax)
        text.resize(kSetupCommandTextMax);
    return text;
}

std::vector<std::string> SetupArguments() {
    std::vector<std::string> arguments{kSetupFileName};
    arguments.insert(arguments.end(), std::begin(kSetupSwitches), std::end(kSetupSwitches));
    return arguments;
}

}  // namespace kv
