#pragma once
#include <cstddef>
#include <cstdint>

#include "libs/lzma/LzmaExpander.h"

namespace kv {

// Expands a downloaded LZMA-alone body into output, straight from the bytes the
// transfer received. On failure error holds the sub-code of the fatal Expansion error (see
// LzmaExpander::Expand); the caller sets it to 0 first.
bool DecodeLzmaAlone(const uint8_t* body, size_t size, LzmaExpander& output, int& error);

}  // namespace kv
