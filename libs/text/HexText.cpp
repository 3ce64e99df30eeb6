/*
 * Writes each byte as two lower-case hex digits, high nibble first, so the byte 0xA5 becomes "a5".
 */
#include "libs/text/HexText.h"

namespace kv {

std::string HexText(const uint8_t* bytes, size_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0F];
    }
    return text;
}

}  // namespace kv
