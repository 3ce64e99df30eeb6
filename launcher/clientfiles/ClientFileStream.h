#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "launcher/clientfiles/ClientFileWriter.h"
#include "launcher/services/PendingError.h"
#include "libs/hash/Whirlpool.h"
#include "libs/http/HttpBodySink.h"
#include "libs/lzma/LzmaStreamDecoder.h"

namespace kv {

// One downloaded client file on its way to disk: the LZMA-alone body expanded
// as it arrives, each expanded run added to a Whirlpool state and written to a
// temporary file beside the file's path, which takes the path's name only once
// the digest matches. Memory is the decoder's window and tables, whatever the
// file's size. The transfer feeds it on its worker thread; the job finishes it
// after the transfer has ended.
class ClientFileStream : public HttpBodySink {
public:
    // The most body bytes a client file may have: the largest size the format
    // can state, with room for what LZMA adds to data it cannot shrink.
    static constexpr uint64_t kLargestBody = kLzmaAloneHeaderSize + kLzmaLargestUnpackedSize +
                                             kLzmaLargestUnpackedSize / 3 + 128;

    // acceptContentType: whether a 2xx answer's body is the file; any other
    // body is dropped (the job then reports the answer).
    ClientFileStream(std::string path, bool executable, std::function<bool(const std::string&)> acceptContentType);

    bool BeginBody(int32_t responseCode, const std::string& contentType) override;
    bool TakeBody(const uint8_t* data, size_t size) override;

    // True once streaming has failed; the fatal error is then in Failed(), for
    // the job to raise after the transfer.
    bool HasFailed() const { return failed; }
    const PendingError& Failed() const { return failure; }
    // After a transfer that ended well: ends the expansion and writes the
    // digest of what it produced. False (with Failed() set) when the stream
    // held no complete header or failed before.
    bool FinishExpansion(uint8_t* digest);
    // Puts the verified file in place.
    bool Commit();
    // Decoder and hashing memory held now.
    size_t MemoryHeld() const { return decoder.MemoryHeld(); }

private:
    // Each keeps the first failure only and gives false.
    bool Fail(PendingError error);
    bool FailOnFile(FatalCode code, int error);
    bool FailExpansion();
    bool Expanded(const uint8_t* data, size_t size);

    const std::string path;
    const bool executable;
    const std::function<bool(const std::string&)> acceptContentType;
    LzmaStreamDecoder decoder;
    WhirlpoolState whirlpool;
    ClientFileWriter writer;
    bool failed = false;
    PendingError failure;
};

}  // namespace kv
