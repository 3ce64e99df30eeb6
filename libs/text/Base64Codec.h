#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

class ByteBuffer;

enum class Base64Alphabet {
    Standard,   // "+" and "/" for 62 and 63 (RFC 4648)
    Alternate,  // "*" and "-" for 62 and 63
};

// The base64 tables: both alphabets and one decode table that accepts either.
// Built at compile time, so it is ready on every thread without a lock.
class Base64Codec {
public:
    static const Base64Codec& Instance();

    // Decodes text into out (its storage replaced; the position ends after the
    // bytes written). On failure out keeps its reserved size, the bytes decoded
    // so far first and zeros after. Refused: a group whose first or second
    // character is not base64 (so a lone trailing character, "Q===", a text of
    // length 4k+1), and any character in neither alphabet other than "=".
    bool DecodeToBuffer(ByteBuffer& out, std::string_view text) const;
    // The decoding core: writes at writePosition (advanced) in out's storage and
    // never beyond it.
    bool Decode(uint64_t& writePosition, ByteBuffer& out, std::string_view text) const;

    const char* Alphabet(Base64Alphabet alphabet) const;

private:
    constexpr Base64Codec();
    // The value of the character at index i of text; -1 past the end, for "=" and
    // for characters of neither alphabet (invalid is set for the latter).
    int32_t ValueAt(std::string_view text, size_t i, bool& invalid) const;

    std::array<char, 65> standard{};
    std::array<char, 65> alternate{};
    std::array<int32_t, 128> decodeTable{};
};

// Appends the base64 text of count bytes, with "=" padding.
void Base64Encode(std::string& out, const void* bytes, size_t count,
                  Base64Alphabet alphabet = Base64Alphabet::Standard);

}  // namespace kv
