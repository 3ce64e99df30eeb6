#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace kv {

// Takes a transfer's body as it arrives instead of the request keeping it, so
// a large body never stands whole in memory. Called on the transfer's worker
// thread only.
class HttpBodySink {
public:
    virtual ~HttpBodySink() = default;
    // Before the first body byte, with the answer's status and content type:
    // false drops the body (the request still ends with its answer's state,
    // the bytes kept nowhere).
    virtual bool BeginBody(int32_t responseCode, const std::string& contentType) = 0;
    // The next bytes of an accepted body; false ends the transfer as failed.
    virtual bool TakeBody(const uint8_t* data, size_t size) = 0;
};

}  // namespace kv
