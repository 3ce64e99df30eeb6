#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "libs/lzma/LzmaOutputSpace.h"
#include "libs/lzma/LzmaWindowBudget.h"

namespace kv {

// The LZMA SDK decoder behind a header of ours: the SDK's Types.h clashes with
// X11 headers, so no SDK header is included here.

// The SDK's result numbers; callers report them as sub-codes.
inline constexpr int kLzmaOk = 0;
inline constexpr int kLzmaDataError = 1;
inline constexpr int kLzmaMemoryError = 2;
inline constexpr int kLzmaUnsupported = 4;
inline constexpr int kLzmaInputEnded = 6;
inline constexpr int kLzmaFailure = 11;

// The LZMA-alone header: properties byte (lc, lp, pb), dictionary size (32-bit
// little-endian), unpacked size (64-bit little-endian, all ones when not stated).
constexpr size_t kLzmaPropertiesSize = 5;
constexpr size_t kLzmaAloneHeaderSize = 13;
constexpr uint64_t kLzmaSizeNotStated = UINT64_MAX;
// The format's sizes are 32-bit: no file states more.
constexpr uint64_t kLzmaLargestUnpackedSize = UINT32_MAX;

struct LzmaAloneHeader {
    uint8_t properties[kLzmaPropertiesSize];
    uint32_t dictionarySize;
    uint64_t unpackedSize;
};

// False when fewer than 13 bytes are given.
bool ReadLzmaAloneHeader(const uint8_t* input, size_t size, LzmaAloneHeader& header);

// Expands an LZMA-alone stream handed over in pieces of any size, as they
// arrive, and passes each newly expanded run to an output callback. With an
// output space that takes the output in place, the window is the output
// itself and the decoder holds its tables alone, whatever dictionary size the
// header states. Otherwise memory is the tables plus a window of the header's
// dictionary size (never more than the stated size), whatever the file's
// size, taken from a window budget. A window larger than the whole budget is
// refused (kLzmaMemoryError). One that finds no room now is refused without
// an error of the stream's own (error 0 and WaitsForRoom set): its claim
// waits in the budget's line, for the caller to wait on without holding the
// stream, and to hand, once granted, to a decoder of the same stream anew.
//
// The header comes from outside, so it is checked before anything is
// allocated: bad properties (kLzmaUnsupported), a size that is not stated
// (error 0: such streams are not supported), a size above the format's 32 bits
// (kLzmaMemoryError). Output stops at the stated size; input after it is
// ignored. A stream that ends early (cut, or an end mark before the stated
// size) is no decoder error: it yields fewer bytes, and the digest check after
// it refuses them. In place a fault on touching the output space (a file
// mapping whose file was cut underneath or has no room for a page) stops the
// decoding with error 0 and OutputFault set.
class LzmaStreamDecoder {
public:
    // Receives each expanded run (inside the output space when it took the
    // output in place); false stops the decoding (Feed returns false with
    // error 0 and OutputRefused set).
    using Output = std::function<bool(const uint8_t* data, size_t size)>;

    // space, when given, and budget must outlive the decoder. room: a claim
    // granted of budget before (see WaitsForRoom); the window takes it when it
    // wants as many bytes, else it is given back and the window asks anew.
    explicit LzmaStreamDecoder(Output output, LzmaOutputSpace* space = nullptr,
                               LzmaWindowBudget& budget = LzmaWindowBudget::Process(),
                               LzmaWindowBudget::Claim room = {});
    ~LzmaStreamDecoder();
    LzmaStreamDecoder(const LzmaStreamDecoder&) = delete;
    LzmaStreamDecoder& operator=(const LzmaStreamDecoder&) = delete;

    // The next bytes of the stream; false once decoding has failed (Error()).
    bool Feed(const uint8_t* input, size_t size);
    // After the last byte: false when the stream did not even hold its header
    // (kLzmaDataError) or had failed before. Frees the window and tables.
    bool Finish();

    int Error() const { return error; }
    bool OutputRefused() const { return outputRefused; }
    // True when decoding stopped because the window found no room in the
    // budget; TakeRoom then gives its claim, waiting in line (or granted since).
    bool WaitsForRoom() const { return waitsForRoom; }
    LzmaWindowBudget::Claim TakeRoom() { return std::move(room); }
    // Where in the output space a touch faulted (in place only).
    const std::optional<uint64_t>& OutputFault() const { return outputFault; }
    bool HeaderRead() const { return headerRead; }
    uint64_t StatedSize() const { return header.unpackedSize; }
    uint64_t Produced() const { return produced; }
    // How far back from the next byte the decoder may still read: the bytes
    // before that are never read again.
    uint64_t Reach() const;
    // True when the output is expanded in place in the output space.
    bool InPlace() const { return inPlace; }
    // Bytes of window and tables held now (0 before the header and after Finish).
    size_t MemoryHeld() const;

private:
    struct Sdk;
    struct DecodeCall;
    static void RunDecodeCall(void* call);
    // False when a touch of the output space faulted.
    bool DecodeGuarded(DecodeCall& call);
    bool TakeHeaderBytes(const uint8_t*& input, size_t& size);
    bool Start();
    bool UseWindow();
    bool Decode(const uint8_t* input, size_t size);
    size_t DecodeLimit();
    bool Fail(int code);
    void Release();

    Output output;
    LzmaOutputSpace* space;
    LzmaWindowBudget& budget;
    LzmaWindowBudget::Claim room;  // of the window; given back after the window is freed
    std::unique_ptr<Sdk> sdk;
    uint8_t headerBytes[kLzmaAloneHeaderSize] = {};
    size_t headerFill = 0;
    bool headerRead = false;
    bool failed = false;
    bool outputRefused = false;
    bool waitsForRoom = false;
    std::optional<uint64_t> outputFault;
    bool ended = false;  // the stated size is reached or the stream has its end mark
    bool inPlace = false;
    uint64_t writable = 0;  // in place: the end of what the space lets the decoder write
    int error = kLzmaOk;
    LzmaAloneHeader header{};
    uint64_t produced = 0;
};

}  // namespace kv
