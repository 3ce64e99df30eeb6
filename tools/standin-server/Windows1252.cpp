/*
 * Converts UTF-8 text to Windows-1252 one character at a time: Decode reads a code point and moves
 * the position past it, Encode maps it to its single byte or -1, and Utf8ToWindows1252 appends
 * each byte, stopping at the first failure with that sequence's starting offset in error.
 */
#include "tools/standin-server/Windows1252.h"

#include <cstdint>

namespace {

// Characters of bytes 0x80 to 0x9F; 0 where the code page has none.
constexpr char32_t HighTable[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

// Decodes one UTF-8 sequence at position; false when it is malformed.
bool Decode(const std::string& text, size_t& position, char32_t& character) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(position);
    // Counts the continuation bytes the lead promises: 0xC3 gives 1 and 0xE2 gives 2, while a
    // stray continuation byte or a lead of 0xF8 and up gives -1.
    int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || position + extra >= text.size())
        return false;
    // Keeps the lead's payload bits: for "é" (C3 A9), 0xC3 & 0x1F is 3, and the loop makes (3 <<
    // 6) | 0x29 = 0xE9.
    character = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
        if ((byte(position + i) & 0xC0) != 0x80)
            return false;
        character = (character << 6) | (byte(position + i) & 0x3F);
    }
    static constexpr char32_t smallest[] = {0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms such as C0 80, code points past U+10FFFF, and UTF-16 surrogates.
    if (character < smallest[extra] || character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF))
        return false;
    position += extra + 1;
    return true;
}

int Encode(char32_t character) {
    if (character < 0x80 || (character >= 0xA0 && character <= 0xFF))
        return static_cast<int>(character);
    for (int i = 0; i < 32; ++i) {
        // Table holes hold 0, and 0 has already returned above, so no hole can match; U+20AC gives
        // 0x80.
        if (HighTable[i] == character && character != 0)
            return 0x80 + i;
    }
    return -1;
}

}  // namespace

bool Utf8ToWindows1252(const std::string& utf8, std::string& bytes, std::string& error) {
    bytes.clear();
    size_t position = 0;
    while (position < utf8.size()) {
        size_t start = position;
        char32_t character;
        if (!Decode(utf8, position, character)) {
            error = "malformed UTF-8 at byte " + std::to_string(start);
            return false;
        }
        int encoded = Encode(character);
        if (encoded < 0) {
            error = "character at byte " + std::to_string(start) + " has no Windows-1252 form";
            return false;
        }
        bytes.push_back(static_cast<char>(encoded));
    }
    return true;
}
