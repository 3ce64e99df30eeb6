// The configuration URI reaches the launcher from any web page through the URL
// schemes: resolve every input against preferences that refer to themselves and
// to the player's folders (never asked for), and check what comes out.
#include "launcher/launch/ConfigUrl.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace kv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string uri(reinterpret_cast<const char*>(data), size);
    const PreferenceLookup lookup = [](const std::string& name, std::string& value) {
        if (name == "Language")
            value = "2";
        else if (name == "self")
            value = "<$(self:)>";
        else if (name == "cache_folder" || name == "user_folder")
            std::abort();  // the player's folders are never even looked up
        else if (name == "twice")
            value = "$(Language:0)$(Language:0)";
        else
            return false;
        return true;
    };
    ExpandedConfigUri result = ExpandConfigUri(uri, lookup);
    if (result.problem != ConfigUriProblem::None)
        return 0;
    if (!result.url.starts_with("http://") && !result.url.starts_with("https://"))
        std::abort();
    if (result.url.find("$(") != std::string::npos)
        std::abort();
    AppendBinaryType(result.url, 6);
    return 0;
}
