#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

// How a transfer ended, as the transfer program reports it: what HttpRequest
// offers once it is Done or Failed, the body aside (it came in Data frames).
struct TransferResults {
    // The requested URL and every redirect followed, with room to spare.
    static constexpr size_t kMaxHops = 64;

    bool done = false;  // Done, else Failed
    int32_t resultCode = 0;
    int32_t responseCode = 0;
    int32_t fileTime = -1;
    bool timedOut = false;
    bool bodyTooLarge = false;
    bool redirectRefused = false;
    uint64_t bytesReceived = 0;
    uint64_t bytesExpected = 0;
    std::string contentType;
    std::string redirectUrl;
    std::string errorText;
    std::string headerBytes;
    std::vector<std::string> hops;

    // The payload of a Results frame, and back; Decode is false on anything
    // malformed.
    std::string Encode() const;
    bool Decode(std::string_view payload);
};

}  // namespace kv
