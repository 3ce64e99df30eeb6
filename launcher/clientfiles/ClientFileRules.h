#pragma once
#include <cstdint>
#include <string>

namespace kv {

// Pure rules the client-file jobs apply to what the configuration document says.

// "download_crc_%u": read as a signed 64-bit decimal (strtoll rules: leading
// blanks and a sign allowed, stops at the first non-digit, empty is 0) whose low
// 32 bits are the CRC, so "-1" and "4294967295" both mean 0xFFFFFFFF.
uint32_t ParseExpectedCrc(const std::string& text);

// The codebase must be an http or https URL whose host is the maker's domain or
// one label under it ("[a-z0-9-]+."), with an optional port, followed by a path:
// "^https?://([a-z0-9-]+\.)?DOMAIN(:[0-9]+)?/" with the domain's dots escaped, so
// it matches only on a label boundary.
bool IsCodebaseOnDomain(const std::string& codebase, const std::string& domain);

// "download_name_%u" comes from the server: it must name a file inside the install
// folder. Refused: empty, a NUL, a leading "/" or "\", and any part (between "/"
// or "\") that is empty, "." or "..".
bool IsSafeClientFileName(const std::string& name);

// Symbol files are checked by CRC only: the name ends in exactly ".pdb".
bool IsSymbolFileName(const std::string& path);

// "%sclient?binaryType=%u&fileName=%s&crc=%u" with the name percent-escaped (every
// byte but letters, digits and "-._~/"), so a name cannot add query parameters.
std::string ClientFileUrl(const std::string& codebase, uint32_t binaryType, const std::string& name, uint32_t crc);

}  // namespace kv
