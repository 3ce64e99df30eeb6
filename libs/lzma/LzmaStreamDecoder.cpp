#include "libs/lzma/LzmaStreamDecoder.h"

#include <lzma/LzmaDec.h>

#include "libs/platform/MappingFault.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace kv {

namespace {

// The smallest window the SDK works with.
constexpr uint32_t kSmallestWindow = 1u << 12;

// The decoder's probability tables come from the C heap (16-byte aligned on this
// platform); a failed allocation is reported by the SDK as its memory error.
void* LzmaAlloc(void*, size_t size) {
    return size == 0 ? nullptr : std::malloc(size);
}

void LzmaFree(void*, void* address) {
    std::free(address);
}

ISzAlloc lzmaAllocator = {LzmaAlloc, LzmaFree};

uint64_t ReadLittleEndian(const uint8_t* bytes, int count) {
    uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

}  // namespace

// One call of the SDK's decoding, as a fault guard runs it.
struct LzmaStreamDecoder::DecodeCall {
    CLzmaDec* state;
    SizeT limit;
    const Byte* input;
    SizeT consumed;  // in: the input's size
    ELzmaStatus status;
    SRes result;
};

struct LzmaStreamDecoder::Sdk {
    Sdk() { LzmaDec_Construct(&state); }
    ~Sdk() { LzmaDec_FreeProbs(&state, &lzmaAllocator); }
    Sdk(const Sdk&) = delete;
    Sdk& operator=(const Sdk&) = delete;

    CLzmaDec state;
    std::unique_ptr<uint8_t[]> window;
    size_t windowSize = 0;  // of the budget
    size_t tableBytes = 0;
};

bool ReadLzmaAloneHeader(const uint8_t* input, size_t size, LzmaAloneHeader& header) {
    if (input == nullptr || size < kLzmaAloneHeaderSize)
        return false;
    std::memcpy(header.properties, input, kLzmaPropertiesSize);
    header.dictionarySize = static_cast<uint32_t>(ReadLittleEndian(input + 1, 4));
    header.unpackedSize = ReadLittleEndian(input + kLzmaPropertiesSize, 8);
    return true;
}

LzmaStreamDecoder::LzmaStreamDecoder(Output output, LzmaOutputSpace* space, LzmaWindowBudget& budget,
                                     LzmaWindowBudget::Claim room)
    : output(std::move(output)), space(space), budget(budget), room(std::move(room)) {}

LzmaStreamDecoder::~LzmaStreamDecoder() = default;

size_t LzmaStreamDecoder::MemoryHeld() const {
    return sdk ? sdk->windowSize + sdk->tableBytes : 0;
}

uint64_t LzmaStreamDecoder::Reach() const {
    return std::max(header.dictionarySize, kSmallestWindow);
}

bool LzmaStreamDecoder::Fail(int code) {
    failed = true;
    error = code;
    Release();
    return false;
}

void LzmaStreamDecoder::Release() {
    sdk.reset();
    // A claim waiting for room stays, for the caller to wait on.
    if (!waitsForRoom)
        room = {};
}

bool LzmaStreamDecoder::Feed(const uint8_t* input, size_t size) {
    if (failed)
        return false;
    if (!headerRead && !TakeHeaderBytes(input, size))
        return !failed;
    return Decode(input, size);
}

// Collects the 13 header bytes, which may come split over several pieces;
// false while they are incomplete or when the header is refused.
bool LzmaStreamDecoder::TakeHeaderBytes(const uint8_t*& input, size_t& size) {
    const size_t taken = std::min(size, kLzmaAloneHeaderSize - headerFill);
    if (taken > 0)
        std::memcpy(headerBytes + headerFill, input, taken);
    headerFill += taken;
    input += taken;
    size -= taken;
    if (headerFill < kLzmaAloneHeaderSize)
        return false;
    headerRead = true;
    ReadLzmaAloneHeader(headerBytes, kLzmaAloneHeaderSize, header);
    return Start();
}

// Checks the header before anything it states is allocated, then makes the
// tables and the window.
bool LzmaStreamDecoder::Start() {
    CLzmaProps properties;
    const SRes propertiesResult = LzmaProps_Decode(&properties, header.properties, kLzmaPropertiesSize);
    if (propertiesResult != SZ_OK)
        return Fail(propertiesResult);
    if (header.unpackedSize == kLzmaSizeNotStated)
        return Fail(kLzmaOk);  // such streams are not supported
    if (header.unpackedSize > kLzmaLargestUnpackedSize)
        return Fail(kLzmaMemoryError);
    sdk = std::make_unique<Sdk>();
    const SRes tablesResult = LzmaDec_AllocateProbs(&sdk->state, header.properties, kLzmaPropertiesSize,
                                                    &lzmaAllocator);
    if (tablesResult != SZ_OK)
        return Fail(tablesResult);
    sdk->tableBytes = static_cast<size_t>(sdk->state.numProbs) * sizeof(CLzmaProb);
    if (header.unpackedSize == 0) {
        ended = true;
        return true;
    }
    // In place the output never wraps: every distance the decoder accepts
    // lies inside what it has written.
    if (uint8_t* place = space ? space->Open(header.unpackedSize) : nullptr) {
        inPlace = true;
        room = {};  // room granted for a window of its own is not needed
        sdk->state.dic = place;
        sdk->state.dicBufSize = static_cast<size_t>(header.unpackedSize);
    } else if (!UseWindow()) {
        return false;
    }
    LzmaDec_Init(&sdk->state);
    return true;
}

bool LzmaStreamDecoder::UseWindow() {
    // A window that never wraps needs no more than the whole output: every
    // distance the decoder accepts then lies inside it.
    const uint64_t wanted = std::min<uint64_t>(std::max(header.dictionarySize, kSmallestWindow), header.unpackedSize);
    if (wanted > budget.Total())
        return Fail(kLzmaMemoryError);
    // Room granted for an earlier start of the same stream serves when it is
    // of the same size; otherwise it goes back first, and the window asks anew.
    if (!room.Granted() || room.Bytes() != wanted) {
        room = {};
        room = budget.Ask(wanted);
    }
    if (!room.Granted()) {
        waitsForRoom = true;
        return Fail(kLzmaOk);
    }
    sdk->windowSize = static_cast<size_t>(wanted);
    sdk->window.reset(new (std::nothrow) uint8_t[sdk->windowSize]);
    if (!sdk->window)
        return Fail(kLzmaMemoryError);
    sdk->state.dic = sdk->window.get();
    sdk->state.dicBufSize = sdk->windowSize;
    return true;
}

// Where the next round of decoding stops: the end of the window (which then
// wraps to its start) or of the output; in place, the end of what the space
// lets the decoder write, which is the position itself once it refuses.
size_t LzmaStreamDecoder::DecodeLimit() {
    CLzmaDec& state = sdk->state;
    if (inPlace) {
        if (state.dicPos == writable)
            writable = std::min(space->Extend(state.dicPos), header.unpackedSize);
        return static_cast<size_t>(std::max<uint64_t>(writable, state.dicPos));
    }
    if (state.dicPos == sdk->windowSize)
        state.dicPos = 0;
    const uint64_t left = header.unpackedSize - produced;
    return left < sdk->windowSize - state.dicPos ? state.dicPos + static_cast<size_t>(left) : sdk->windowSize;
}

bool LzmaStreamDecoder::Decode(const uint8_t* input, size_t size) {
    while (!ended && size > 0) {
        CLzmaDec& state = sdk->state;
        const size_t limit = DecodeLimit();
        const size_t before = state.dicPos;
        if (limit == before) {
            outputRefused = true;
            return Fail(kLzmaOk);
        }
        DecodeCall call{&state, limit, input, size, LZMA_STATUS_NOT_SPECIFIED, SZ_OK};
        if (!DecodeGuarded(call))
            return false;
        const SizeT consumed = call.consumed;
        const SRes result = call.result;
        const ELzmaStatus status = call.status;
        input += consumed;
        size -= consumed;
        const size_t run = state.dicPos - before;
        produced += run;
        if (run > 0 && !output(state.dic + before, run)) {
            outputRefused = true;
            return Fail(kLzmaOk);
        }
        if (result != SZ_OK)
            return Fail(result);
        ended = produced == header.unpackedSize || status == LZMA_STATUS_FINISHED_WITH_MARK;
        if (consumed == 0 && run == 0)
            break;
    }
    if (ended)
        Release();  // what follows the stream is ignored; the window is no longer needed
    return true;
}

// In place the output space may be a file mapping, whose pages can fault
// when touched (the file cut underneath, or no room for a page after all):
// such a fault stops the decoding.
bool LzmaStreamDecoder::DecodeGuarded(DecodeCall& call) {
    if (!inPlace) {
        RunDecodeCall(&call);
        return true;
    }
    uint64_t offset = 0;
    if (RunCatchingMappingFault(sdk->state.dic, header.unpackedSize, RunDecodeCall, &call, offset))
        return true;
    outputFault = offset;
    return Fail(kLzmaOk);
}

void LzmaStreamDecoder::RunDecodeCall(void* context) {
    DecodeCall& call = *static_cast<DecodeCall*>(context);
    call.result = LzmaDec_DecodeToDic(call.state, call.limit, call.input, &call.consumed, LZMA_FINISH_ANY,
                                      &call.status);
}

bool LzmaStreamDecoder::Finish() {
    if (failed)
        return false;
    if (!headerRead)
        return Fail(kLzmaDataError);
    Release();
    return true;
}

}  // namespace kv
