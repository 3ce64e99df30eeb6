#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kv {

// Makes LZMA-alone data (13-byte header with the unpacked size stated, no end
// mark) for the stand-in server and tests.
bool CompressLzmaAlone(const uint8_t* data, size_t size, std::vector<uint8_t>& packed);

}  // namespace kv
