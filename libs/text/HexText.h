#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace kv {

// The bytes as lower-case hexadecimal, two digits each ("0a1b...").
std::string HexText(const uint8_t* bytes, size_t size);

}  // namespace kv
