#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

// What a request asks of the transfer program: the URL and the settings of
// HttpRequest that the transfer itself needs.
struct TransferSettings {
    // The longest chain of redirects a transfer follows: the program asks
    // about no more, and a request answers no more.
    static constexpr uint32_t kMaxRedirects = 20;

    std::string url;
    std::string body;  // empty: a GET
    std::string proxyUser;
    std::string proxyPassword;
    std::string userAgent;
    std::vector<std::string> headerLines;
    std::string caFile;
    uint32_t stallTimeout = 0;
    uint32_t totalTimeout = 10;
    uint32_t lowSpeedTime = 60;
    uint64_t maxBodyBytes = 0;
    bool followRedirects = true;
    bool asksBeforeFollowing = false;  // each redirect's target is put to the request
    bool requestFileTime = false;
    bool headOnly = false;
    bool hasSink = false;  // the final answer's body is offered to the request's sink first

    // The longest, in seconds, that the transfer goes without receiving a
    // byte before one of its own limits ends it; 0 when none applies.
    uint32_t QuietLimitSeconds() const;

    // The payload of a Settings frame, and back; Decode is false on anything
    // malformed.
    std::string Encode() const;
    bool Decode(std::string_view payload);
};

}  // namespace kv
