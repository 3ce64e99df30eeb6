#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace kv {

// Conversion between the program's UTF-8 text and UTF-16 (char16_t; wchar_t is
// 32-bit here). Both decoders are lenient by design: malformed input never
// fails and never empties the result; what cannot be decoded is dropped or
// folded into the value before it.

// Converts at most count bytes, stopping at a NUL byte, into out (replaced).
// Returns the number of bytes consumed. A null source yields 0 and an empty out.
size_t Utf8ToUtf16(const char* bytes, size_t count, std::u16string& out);
// Converts at most count units, stopping at a 0 unit, into out (replaced).
// Returns the number of units consumed.
size_t Utf16ToUtf8(const char16_t* units, size_t count, std::string& out);

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace kv
