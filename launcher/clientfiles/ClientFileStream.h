#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "launcher/clientfiles/ClientFileWriter.h"
#include "launcher/clientfiles/DigestThread.h"
#include "launcher/services/PendingError.h"
#include "libs/http/HttpBodySink.h"
#include "libs/lzma/LzmaOutputSpace.h"
#include "libs/lzma/LzmaStreamDecoder.h"

namespace kv {

// One downloaded client file on its way to disk: the LZMA-alone body expanded
// as it arrives into a temporary file beside the file's path, which takes the
// path's name only once the Whirlpool digest of what was expanded matches.
//
// The expansion goes in place into a mapping of the temporary file, so the
// decoder's window is the file's last bytes, in the kernel's page cache, and
// the launcher's own memory holds only the decoder's tables, however large
// the dictionary the file was packed with; a thread beside it hashes the
// bytes as they are written. Where the file cannot be mapped, the decoder
// keeps a window of its own and each run is hashed and written in turn; a
// window that finds no room in the budget ends the stream without an error,
// its temporary file gone, and leaves its claim in the budget's line for the
// job to wait on and hand to the stream of the file's next transfer.
//
// A touch of the mapping that faults (the file cut underneath, or no room for
// a page after all) fails the stream as a save error or a full disk; the
// temporary file then goes as on any failure.
//
// The transfer feeds it on its worker thread; the job finishes it after the
// transfer has ended.
class ClientFileStream : public HttpBodySink, private LzmaOutputSpace {
public:
    // The most body bytes a client file may have: the largest size the format
    // can state, with room for what LZMA adds to data it cannot shrink.
    static constexpr uint64_t kLargestBody = kLzmaAloneHeaderSize + kLzmaLargestUnpackedSize +
                                             kLzmaLargestUnpackedSize / 3 + 128;

    // acceptContentType: whether a 2xx answer's body is the file; any other
    // body is dropped (the job then reports the answer). windowBudget: where
    // the decoder's window comes from when the file cannot be mapped; it must
    // outlive the stream. room: the window's room, granted before.
    ClientFileStream(std::string path, bool executable, std::function<bool(const std::string&)> acceptContentType,
                     LzmaWindowBudget& windowBudget = LzmaWindowBudget::Process(), LzmaWindowBudget::Claim room = {});

    bool BeginBody(int32_t responseCode, const std::string& contentType) override;
    bool TakeBody(const uint8_t* data, size_t size) override;

    // True once streaming has failed; the fatal error is then in Failed(), for
    // the job to raise after the transfer.
    bool HasFailed() const { return failed; }
    const PendingError& Failed() const { return failure; }
    // True once the stream has ended because its window found no room; no
    // failure. TakeRoom then gives the window's claim, in line or granted.
    bool WaitsForRoom() const { return decoder.WaitsForRoom(); }
    LzmaWindowBudget::Claim TakeRoom() { return decoder.TakeRoom(); }
    // After a transfer that ended well: ends the expansion and writes the
    // digest of what it produced. False (with Failed() set) when the stream
    // held no complete header or failed before.
    bool FinishExpansion(uint8_t* digest);
    // Puts the verified file in place.
    bool Commit();
    // Decoder memory held now (its window only when it cannot expand in place).
    size_t MemoryHeld() const { return decoder.MemoryHeld(); }
    // True when the expansion goes in place into the mapped file.
    bool ExpandsInPlace() const { return decoder.InPlace(); }

    // Disk space is reserved this far ahead of the expansion in place.
    static constexpr uint64_t kReserveStep = 8u << 20;

private:
    // Each keeps the first failure only and gives false.
    bool Fail(PendingError error);
    bool FailOnFile(FatalCode code, int error);
    bool FailExpansion();
    // True when the step saved, else its failure is kept.
    bool SavedOrFail(const ClientFileSaveResult& result);
    bool FailOnMappingFault(uint64_t offset);
    bool Expanded(const uint8_t* data, size_t size);
    uint8_t* Open(uint64_t size) override;
    uint64_t Extend(uint64_t position) override;

    const std::string path;
    const bool executable;
    const std::function<bool(const std::string&)> acceptContentType;
    // In this order, so the digest's thread has ended before the mapping goes.
    ClientFileWriter writer;
    DigestThread digest;
    LzmaStreamDecoder decoder;
    bool failed = false;
    PendingError failure;
};

}  // namespace kv
