#include "libs/text/Cp1252.h"

#include "libs/text/Utf8Sequence.h"

namespace kv {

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

// The byte that stands for code point c, or -1 when the code page has none.
int Cp1252Byte(uint32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<int>(c);
    for (int i = 0; i < 32; ++i) {
        if (c != 0 && kHighControls[i] == c)
            return 0x80 + i;
    }
    return -1;
}

}  // namespace

size_t AppendUtf8(uint32_t c, std::string& text) {
    return c > 0xFFFF ? 0 : AppendUtf8Sequence(c, text);
}

size_t Cp1252ToUtf8(const uint8_t* bytes, size_t count, std::string& text) {
    text.clear();
    text.reserve(count > 8191 ? count : 8191);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t b = bytes[i];
        const uint32_t c = (b >= 0x80 && b <= 0x9F) ? kHighControls[b - 0x80] : b;
        AppendUtf8(c, text);  // 0 (NUL, undefined bytes) appends nothing
    }
    return count;
}

bool Utf8ToCp1252(const std::string& utf8, std::string& bytes, std::string& error) {
    bytes.clear();
    size_t position = 0;
    while (position < utf8.size()) {
        const size_t start = position;
        uint32_t c = 0;
        if (!ReadUtf8Sequence(utf8, position, c)) {
            error = "malformed UTF-8 at byte " + std::to_string(start);
            return false;
        }
        const int encoded = Cp1252Byte(c);
        if (encoded < 0) {
            error = "character at byte " + std::to_string(start) + " has no Windows-1252 form";
            return false;
        }
        bytes.push_back(static_cast<char>(encoded));
    }
    return true;
}

}  // namespace kv
