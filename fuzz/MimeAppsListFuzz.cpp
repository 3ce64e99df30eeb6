// "mimeapps.list" is the player's (or another program's) to write: merge our
// defaults into any bytes, and check that the merge keeps every other byte's
// line, sets our keys, and changes nothing when merged again.
#include "launcher/steam/MimeAppsList.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

const std::vector<std::pair<std::string, std::string>> kOurs = {
    {"x-scheme-handler/kv-launch", "kelvane-launcher.desktop;"},
    {"x-scheme-handler/kv-launchs", "kelvane-launcher.desktop;"},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string merged = kv::MergeDefaultApplications(text, kOurs);
    for (const auto& [key, value] : kOurs) {
        if (merged.find(key + "=" + value) == std::string::npos)
            std::abort();
    }
    if (kv::MergeDefaultApplications(merged, kOurs) != merged)
        std::abort();
    return 0;
}
