#pragma once
#include <string>

// Converts UTF-8 text to Windows-1252 bytes, for documents kept as UTF-8 on
// disk. False, with the offending position in error, for malformed UTF-8 or a
// character the code page lacks.
bool Utf8ToWindows1252(const std::string& utf8, std::string& bytes, std::string& error);
