#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace kv {

// What a running CurlTransfer tells and asks the side that wants its answer.
class TransferEvents {
public:
    virtual ~TransferEvents() = default;
    // Asked before a redirect that the rules allow is followed (only when the
    // settings say so): false refuses it.
    virtual bool MayFollow(const std::string& url) = 0;
    // Asked before the final answer's first body byte (only when the settings
    // name a sink): false drops the body.
    virtual bool BeginBody(int32_t responseCode, const std::string& contentType) = 0;
    // The next bytes of the kept body; false ends the transfer as failed.
    virtual bool TakeBody(const uint8_t* data, size_t size) = 0;
    // Bytes received and expected of the current answer, whenever libcurl
    // tells them.
    virtual void Progress(uint64_t received, uint64_t expected) = 0;
    // Called at least once a second while the transfer runs, whatever the
    // network does.
    virtual void StillWorking() = 0;
    // A descriptor that turns readable when the transfer is to stop; -1: none.
    virtual int StopDescriptor() = 0;
};

}  // namespace kv
