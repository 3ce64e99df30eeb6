#pragma once
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "libs/http/TransferFrame.h"

namespace kv {

// What a request asks of the transfer program: the URL and how to fetch it.
// HttpRequest holds one and Start fills in the URL, the body and the two
// flags its callbacks imply; it is the payload of the Settings frame.
struct TransferSettings {
    static constexpr FrameType kType = FrameType::Settings;
    // The longest chain of redirects a transfer follows: the program asks
    // about no more, and a request answers no more.
    static constexpr uint32_t kMaxRedirects = 20;

    std::string url;   // set by HttpRequest::Start
    std::string body;  // set by HttpRequest::Start; empty: a GET, else a POST
    // With a user the system's proxy is used with these credentials; without
    // one no proxy is used at all.
    std::string proxyUser;
    std::string proxyPassword;
    std::string userAgent;                 // sent when not empty
    std::vector<std::string> headerLines;  // extra request headers
    std::string caFile;                    // extra trusted certificates (a PEM file); empty: the system's
    uint32_t stallTimeout = 0;             // seconds without progress that cancel; 0: off
    uint32_t totalTimeout = 10;            // seconds for the whole transfer; 0: none
    // Without a total time-out, a transfer that receives nothing for this many
    // seconds still fails with the time-out code, so no download hangs for ever.
    // The request holds the transfer program to the same limits: once no byte
    // has come for longer than they allow (and a margin), however much the
    // program says meanwhile, it is ended and the transfer fails as timed out.
    uint32_t lowSpeedTime = 60;
    // The most body bytes taken; one more ends the transfer at once as a failure
    // with BodyTooLarge() set, so an endless body never grows the process or
    // runs for ever. 0: none.
    uint64_t maxBodyBytes = 0;
    // http and https only; never from https to http; at most kMaxRedirects,
    // past which the transfer fails with libcurl's too-many-redirects code.
    bool followRedirects = true;
    bool asksBeforeFollowing = false;  // set by the request: each redirect's target is put to it
    bool requestFileTime = false;
    bool headOnly = false;
    bool hasSink = false;  // set by the request: the final answer's body is offered to its sink first

    // The longest, in seconds, that the transfer goes without receiving a
    // byte before one of its own limits ends it; 0 when none applies.
    uint32_t QuietLimitSeconds() const;

    static auto Fields(auto& self) {
        return std::tie(self.url, self.body, self.proxyUser, self.proxyPassword, self.userAgent, self.headerLines,
                        self.caFile, self.stallTimeout, self.totalTimeout, self.lowSpeedTime, self.maxBodyBytes,
                        self.followRedirects, self.asksBeforeFollowing, self.requestFileTime, self.headOnly,
                        self.hasSink);
    }
};

}  // namespace kv
