#pragma once
#include <cstdint>
#include <string>

#include "transfer/TransferEvents.h"
#include "libs/http/TransferFrame.h"
#include "libs/http/TransferFrameReader.h"

namespace kv {

// The transfer program's side of a request: reads the settings the request
// sends, runs the transfer, passes on its progress and body, puts its
// questions to the request and reports how it ended. A request that goes
// away (or closes the channel to stop the transfer) ends it.
class TransferHost : public TransferEvents {
public:
    TransferHost();
    // Serves one request over the parent channel; the program's exit status.
    int Serve();

private:
    bool MayFollow(const std::string& url) override;
    bool BeginBody(int32_t responseCode, const std::string& contentType) override;
    bool TakeBody(const uint8_t* data, size_t size) override;
    void Progress(uint64_t received, uint64_t expected) override;
    void StillWorking() override;
    int StopDescriptor() override;

    // Sends the frames gathered in outgoing.
    bool Flush();
    // Puts a question (its frame in outgoing) and reads the answer.
    bool Ask();
    void AppendProgress();

    TransferFrameReader reader;
    std::string outgoing;
    uint64_t received = 0;
    uint64_t expected = 0;
    bool progressPending = false;
    int64_t progressSentMs = 0;
    int64_t flushedMs = 0;  // when the last frames went out
};

}  // namespace kv
