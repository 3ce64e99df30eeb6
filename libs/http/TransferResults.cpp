/*
 * Turns TransferResults into the Results frame payload and back. The fixed order is a flags byte,
 * three 32-bit codes, two 64-bit byte counts, four texts and then the hop list, and Encode and
 * Decode must keep it in step.
 */
#include "libs/http/TransferResults.h"

#include "libs/http/TransferFrame.h"
#include "libs/text/ByteBuffer.h"

namespace kv {

namespace {

// Bits of the flags byte, one per boolean result.
constexpr uint8_t kDone = 1;
constexpr uint8_t kTimedOut = 2;
constexpr uint8_t kBodyTooLarge = 4;
constexpr uint8_t kRedirectRefused = 8;

}  // namespace

std::string TransferResults::Encode() const {
    const std::string_view texts[] = {contentType, redirectUrl, errorText, headerBytes};
    // Exact size for Reserve: 1 flags byte, three 4-byte codes and two 8-byte counts, then each
    // text and the hops as encoded.
    uint64_t size = 1 + 3 * 4 + 2 * 8 + EncodedTextListSize(hops);
    for (std::string_view text : texts)
        size += EncodedTextSize(text);
    ByteBuffer buffer;
    buffer.Reserve(size);
    buffer.WriteU8(static_cast<uint8_t>((done ? kDone : 0) | (timedOut ? kTimedOut : 0) |
                                        (bodyTooLarge ? kBodyTooLarge : 0) |
                                        (redirectRefused ? kRedirectRefused : 0)));
    // Signed codes travel as their 32-bit pattern and Decode casts them back, so a fileTime of -1
    // comes through as -1.
    buffer.WriteU32(static_cast<uint32_t>(resultCode));
    buffer.WriteU32(static_cast<uint32_t>(responseCode));
    buffer.WriteU32(static_cast<uint32_t>(fileTime));
    buffer.WriteU64(bytesReceived);
    buffer.WriteU64(bytesExpected);
    for (std::string_view text : texts)
        WriteText(buffer, text);
    WriteTextList(buffer, hops);
    return std::string(WrittenPayload(buffer));
}

bool TransferResults::Decode(std::string_view payload) {
    ByteBuffer buffer;
    LoadPayload(payload, buffer);
    uint8_t flags = 0;
    uint32_t result = 0, response = 0, time = 0;
    // On a failed read the byte counts and texts may already hold new values, while the flags and
    // codes keep their old ones, since those are only assigned after everything has been read.
    if (!buffer.ReadU8(flags) || !buffer.ReadU32(result) || !buffer.ReadU32(response) || !buffer.ReadU32(time) ||
        !buffer.ReadU64(bytesReceived) || !buffer.ReadU64(bytesExpected))
        return false;
    std::string* const texts[] = {&contentType, &redirectUrl, &errorText, &headerBytes};
    for (std::string* text : texts) {
        if (!ReadText(buffer, *text))
            return false;
    }
    if (!ReadTextList(buffer, hops, TransferResults::kMaxHops))
        return false;
    done = (flags & kDone) != 0;
    timedOut = (flags & kTimedOut) != 0;
    bodyTooLarge = (flags & kBodyTooLarge) != 0;
    redirectRefused = (flags & kRedirectRefused) != 0;
    resultCode = static_cast<int32_t>(result);
    responseCode = static_cast<int32_t>(response);
    fileTime = static_cast<int32_t>(time);
    // Bytes left after the hops make the payload invalid, even though every field was read.
    return buffer.Remaining() == 0;
}

}  // namespace kv
