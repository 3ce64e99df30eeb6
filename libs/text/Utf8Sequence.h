#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

// One UTF-8 sequence at a time, for the converters between UTF-8 and other
// encodings.

// Appends the UTF-8 form of code point c, 1 to 4 bytes, and returns how many
// were appended. Nothing for 0 (a NUL inside a text would cut it short at the
// next system call) and nothing above U+10FFFF. The caller hands scalar
// values: a surrogate is written in its three-byte form as it is.
size_t AppendUtf8Sequence(uint32_t c, std::string& text);

// Reads the well-formed sequence starting at position into c and moves
// position past it. False, position unchanged, for a malformed one: a stray
// continuation byte, a lead byte that starts none, a sequence cut short or
// broken, an overlong form, a surrogate or a value above U+10FFFF.
bool ReadUtf8Sequence(std::string_view text, size_t& position, uint32_t& c);

// The length of text cut to at most maxBytes without splitting a sequence:
// the cut steps back over continuation bytes.
size_t Utf8CutLength(std::string_view text, size_t maxBytes);

}  // namespace kv
