#include "libs/text/TextConversion.h"

#include <cstdint>

#include "libs/text/Utf8Sequence.h"

namespace kv {

namespace {
bool IsContinuation(unsigned char byte) {
    return byte >= 0x80 && byte <= 0xBF;
}

// Folds one byte into the value being decoded.
uint32_t Accumulate(uint32_t value, unsigned char byte) {
    if (byte <= 0x7F)
        return byte;
    if (IsContinuation(byte))
        return (value << 6) | (byte & 0x3F);
    if (byte <= 0xDF)
        return byte & 0x1F;
    if (byte <= 0xEF)
        return byte & 0x0F;
    return byte & 0x07;
}

// A decoded 0 (an overlong NUL, a lead byte without its bits) is dropped too:
// a NUL hidden inside the text would cut it short at the next system call.
void EmitUtf16(uint32_t value, std::u16string& out) {
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return;
    if (value > 0xFFFF) {
        value -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (value >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (value & 0x3FF)));
        return;
    }
    out.push_back(static_cast<char16_t>(value));
}

}  // namespace

size_t Utf8ToUtf16(const char* bytes, size_t count, std::u16string& out) {
    out.clear();
    if (!bytes)
        return 0;
    out.reserve(count);
    const auto* in = reinterpret_cast<const unsigned char*>(bytes);
    uint32_t value = 0;
    size_t i = 0;
    for (; i < count && in[i] != 0; ++i) {
        value = Accumulate(value, in[i]);
        bool nextContinues = i + 1 < count && IsContinuation(in[i + 1]);
        if (!nextContinues)
            EmitUtf16(value, out);
    }
    return i;
}

size_t Utf16ToUtf8(const char16_t* units, size_t count, std::string& out) {
    out.clear();
    if (!units || count == 0)
        return 0;
    out.reserve(count);
    uint32_t value = 0;
    size_t i = 0;
    for (; i < count && units[i] != 0; ++i) {
        uint32_t unit = units[i];
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            value = ((unit - 0xD800) << 10) + 0x10000;
            continue;
        }
        if (unit >= 0xDC00 && unit <= 0xDFFF)
            value += unit - 0xDC00;
        else
            value = unit;
        AppendUtf8Sequence(value, out);  // a lone low surrogate 0xDC00 gives 0: dropped
        value = 0;
    }
    return i;
}

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    Utf8ToUtf16(text.data(), text.size(), out);
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    Utf16ToUtf8(text.data(), text.size(), out);
    return out;
}

}  // namespace kv
