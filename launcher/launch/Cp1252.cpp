#include "launcher/launch/Cp1252.h"

namespace {

// Code points of 0x80 to 0x9F in the published Windows-1252 mapping; 0 marks the
// five bytes the code page leaves undefined. Our own table, because iconv refuses
// those bytes where the document format drops them.
constexpr uint16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88-8F
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98-9F
};

}  // namespace

size_t AppendUtf8(uint32_t c, std::string& text)
{
    if (c == 0 || c > 0xFFFF)
        return 0;
    if (c <= 0x7F) {
        text += static_cast<char>(c);
        return 1;
    }
    if (c <= 0x7FF) {
        text += static_cast<char>(0xC0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    text += static_cast<char>(0xE0 | (c >> 12));
    text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
    return 3;
}

size_t Cp1252ToUtf8(const uint8_t* bytes, size_t count, std::string& text)
{
    text.clear();
    text.reserve(count > 8191 ? count : 8191);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t b = bytes[i];
        const uint32_t c = (b >= 0x80 && b <= 0x9F) ? kHighControls[b - 0x80] : b;
        AppendUtf8(c, text);  // 0 (NUL, undefined bytes) appends nothing
    }
    return count;
}
