#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "libs/http/TransferFrame.h"

namespace kv {

// libcurl's results that a request gives a transfer whose program did not say
// how it ended (cancelled, gone, silent, refused by the sink, asking to follow
// without end): the codes libcurl gives such ends. The numbers are libcurl's;
// the transfer program holds them to its header.
enum class CurlResult : int32_t {
    WriteError = 23,
    TimedOut = 28,
    AbortedByCallback = 42,
    TooManyRedirects = 47,
    ReceiveError = 56,
};

// How a transfer ended, as the transfer program reports it: what HttpRequest
// offers once it is Done or Failed, the body aside (it came in Data frames).
// The payload of the Results frame.
struct TransferResults {
    static constexpr FrameType kType = FrameType::Results;

    bool done = false;  // Done, else Failed
    int32_t resultCode = 0;
    int32_t responseCode = 0;
    int32_t fileTime = -1;
    bool timedOut = false;
    bool bodyTooLarge = false;
    bool redirectRefused = false;
    // The system's error number when the transfer failed on its socket (a
    // connection refused or reset, say); 0: none.
    int32_t socketErrno = 0;
    uint64_t bytesReceived = 0;
    uint64_t bytesExpected = 0;
    std::string contentType;
    std::string redirectUrl;
    std::string errorText;
    std::string headerBytes;
    std::vector<std::string> hops;  // the requested URL and every redirect followed

    static auto Fields(auto& self) {
        return std::tie(self.done, self.resultCode, self.responseCode, self.fileTime, self.timedOut, self.bodyTooLarge,
                        self.redirectRefused, self.socketErrno, self.bytesReceived, self.bytesExpected,
                        self.contentType, self.redirectUrl, self.errorText, self.headerBytes, self.hops);
    }
};

}  // namespace kv
