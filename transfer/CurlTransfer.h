#pragma once
#include <cstdint>
#include <string>

#include "libs/http/TransferResults.h"
#include "libs/http/TransferSettings.h"

namespace kv {

class TransferEvents;

// One HTTP or HTTPS transfer through libcurl, run to its end on the calling
// thread: redirects followed hop by hop (each looked at before it is asked),
// the body passed on as it arrives, every limit of the settings enforced.
// It runs inside the transfer program, so that libcurl and the libraries it
// brings never load into the launcher.
class CurlTransfer {
public:
    CurlTransfer(const TransferSettings& settings, TransferEvents& events) : settings(settings), events(events) {}

    TransferResults Run();

private:
    int32_t Transfer(void* easy);
    int32_t TransferOnce(void* multi, void* easy);
    int32_t NextHop(void* easy, const std::string& location);
    bool SkipsThisBody();
    bool ReadAnswer(void* easy);
    int OnProgress(uint64_t downloadTotal, uint64_t downloaded);
    bool PassOn(const uint8_t* data, size_t length);
    static size_t OnBody(char* data, size_t size, size_t count, void* self);
    static size_t OnHeader(char* data, size_t size, size_t count, void* self);
    static int OnTransferInfo(void* self, int64_t downloadTotal, int64_t downloaded, int64_t, int64_t);

    const TransferSettings& settings;
    TransferEvents& events;
    TransferResults results;
    bool stop = false;
    int64_t transferStartMs = 0;
    int64_t progressClockMs = 0;  // steady clock at the last growth of bytes received
    uint64_t bodyBytesArrived = 0;
    enum class SinkUse { Undecided, Accepted, Dropped } sinkUse = SinkUse::Undecided;
    // Whether the body of the answer now arriving is a followed redirect's,
    // which nobody sees; decided at its first byte.
    enum class HopBody { Undecided, Skipped, Kept } hopBody = HopBody::Undecided;
    uint64_t skippedBytes = 0;
    bool answerHasLocation = false;  // the answer now arriving named a Location
    void* easyHandle = nullptr;      // of the running transfer
};

}  // namespace kv
