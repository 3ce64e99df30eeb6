#include "libs/http/TransferSettings.h"

#include "libs/http/TransferFrame.h"
#include "libs/text/ByteBuffer.h"

namespace kv {

namespace {

// More extra header lines than any request of ours sends.
constexpr uint32_t kMaxHeaderLines = 64;

constexpr uint8_t kFollowRedirects = 1;
constexpr uint8_t kAsksBeforeFollowing = 2;
constexpr uint8_t kRequestFileTime = 4;
constexpr uint8_t kHeadOnly = 8;
constexpr uint8_t kHasSink = 16;

}  // namespace

uint32_t TransferSettings::QuietLimitSeconds() const {
    uint32_t limit = 0;
    const uint32_t lowSpeed = totalTimeout == 0 ? lowSpeedTime : 0;  // see CurlTransfer
    for (const uint32_t seconds : {stallTimeout, totalTimeout, lowSpeed}) {
        if (seconds != 0 && (limit == 0 || seconds < limit))
            limit = seconds;
    }
    return limit;
}

std::string TransferSettings::Encode() const {
    const std::string_view texts[] = {url, body, proxyUser, proxyPassword, userAgent, caFile};
    uint64_t size = 3 * 4 + 8 + 1 + EncodedTextListSize(headerLines);
    for (std::string_view text : texts)
        size += EncodedTextSize(text);
    ByteBuffer buffer;
    buffer.Reserve(size);
    for (std::string_view text : texts)
        WriteText(buffer, text);
    WriteTextList(buffer, headerLines);
    buffer.WriteU32(stallTimeout);
    buffer.WriteU32(totalTimeout);
    buffer.WriteU32(lowSpeedTime);
    buffer.WriteU64(maxBodyBytes);
    buffer.WriteU8(static_cast<uint8_t>(
        (followRedirects ? kFollowRedirects : 0) | (asksBeforeFollowing ? kAsksBeforeFollowing : 0) |
        (requestFileTime ? kRequestFileTime : 0) | (headOnly ? kHeadOnly : 0) | (hasSink ? kHasSink : 0)));
    return std::string(WrittenPayload(buffer));
}

bool TransferSettings::Decode(std::string_view payload) {
    ByteBuffer buffer;
    LoadPayload(payload, buffer);
    std::string* const texts[] = {&url, &body, &proxyUser, &proxyPassword, &userAgent, &caFile};
    for (std::string* text : texts) {
        if (!ReadText(buffer, *text))
            return false;
    }
    if (!ReadTextList(buffer, headerLines, kMaxHeaderLines))
        return false;
    uint8_t flags = 0;
    if (!buffer.ReadU32(stallTimeout) || !buffer.ReadU32(totalTimeout) || !buffer.ReadU32(lowSpeedTime) ||
        !buffer.ReadU64(maxBodyBytes) || !buffer.ReadU8(flags) || buffer.Remaining() != 0)
        return false;
    followRedirects = (flags & kFollowRedirects) != 0;
    asksBeforeFollowing = (flags & kAsksBeforeFollowing) != 0;
    requestFileTime = (flags & kRequestFileTime) != 0;
    headOnly = (flags & kHeadOnly) != 0;
    hasSink = (flags & kHasSink) != 0;
    return true;
}

}  // namespace kv
