/*
 * Encodes and decodes single UTF-8 sequences and trims byte lengths to sequence boundaries.
 * Writing only checks the range, while reading rejects every malformed form and leaves the
 * position untouched on failure.
 */
#include "libs/text/Utf8Sequence.h"

namespace kv {

namespace {

constexpr uint32_t kLastCodePoint = 0x10FFFF;

bool IsSurrogate(uint32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

// Continuation bytes after a lead byte; -1 for a byte that leads no sequence.
int ContinuationCount(unsigned char lead) {
    // Classified by the lead byte's high bits: 0xC3 gives 1, 0xE2 gives 2, 0xF0 gives 3; a
    // continuation byte 0x80 to 0xBF, or 0xF8 and above, gives -1.
    if (lead < 0x80)
        return 0;
    if ((lead & 0xE0) == 0xC0)
        return 1;
    if ((lead & 0xF0) == 0xE0)
        return 2;
    if ((lead & 0xF8) == 0xF0)
        return 3;
    return -1;
}

}  // namespace

size_t AppendUtf8Sequence(uint32_t c, std::string& text) {
    if (c == 0 || c > kLastCodePoint)
        return 0;
    if (c <= 0x7F) {
        text += static_cast<char>(c);
        return 1;
    }
    // Two bytes carry 11 bits: U+00E9 becomes 0xC3 0xA9.
    if (c <= 0x7FF) {
        text += static_cast<char>(0xC0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c <= 0xFFFF) {
        text += static_cast<char>(0xE0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    text += static_cast<char>(0xF0 | (c >> 18));
    text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

bool ReadUtf8Sequence(std::string_view text, size_t& position, uint32_t& c) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    if (position >= text.size())
        return false;
    const unsigned char lead = byte(position);
    const int extra = ContinuationCount(lead);
    // The last continuation byte is at position + extra, so it must lie inside the text.
    if (extra < 0 || position + extra >= text.size())
        return false;
    // Keeps the lead's payload bits: 0x1F for a two-byte sequence, 0x0F for three bytes, 0x07 for
    // four.
    uint32_t value = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
        if ((byte(position + i) & 0xC0) != 0x80)
            return false;
        value = (value << 6) | (byte(position + i) & 0x3F);
    }
    // Smallest value each length may encode; C0 80 decodes to 0, below 0x80, and is rejected as
    // overlong.
    static constexpr uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    if (value < kSmallest[extra] || value > kLastCodePoint || IsSurrogate(value))
        return false;
    c = value;
    position += extra + 1;
    return true;
}

size_t Utf8CutLength(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes)
        return text.size();
    // Steps back while the byte at the cut is a continuation byte; for C3 A9 with maxBytes 1 the
    // cut becomes 0.
    size_t cut = maxBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}

}  // namespace kv
