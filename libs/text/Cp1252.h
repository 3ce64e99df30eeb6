#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace kv {

// Windows-1252, the code page of the configuration document, to UTF-8 and back.

// Appends the UTF-8 form of code point c (at most U+FFFF) to text and returns the
// number of bytes appended: none for 0 and for anything above U+FFFF.
size_t AppendUtf8(uint32_t c, std::string& text);

// Converts Windows-1252 bytes to UTF-8, replacing text. NUL and the five bytes
// the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) are dropped.
// Returns the number of bytes read (all of them).
size_t Cp1252ToUtf8(const uint8_t* bytes, size_t count, std::string& text);

// Converts UTF-8 text to Windows-1252 bytes, replacing bytes, for documents kept
// as UTF-8 on disk. False, with the offending byte position in error, for
// malformed UTF-8 or a character the code page lacks.
bool Utf8ToCp1252(const std::string& utf8, std::string& bytes, std::string& error);

}  // namespace kv
