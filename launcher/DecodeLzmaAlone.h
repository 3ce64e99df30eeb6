#pragma once
#include "libs/lzma/LzmaExpander.h"

class ByteBuffer;

// Expands a downloaded LZMA-alone body (the input's whole storage) into output.
// On failure error holds the sub-code of fatal error 8 (see LzmaExpander::Expand);
// the caller sets it to 0 first.
bool DecodeLzmaAlone(const ByteBuffer& input, LzmaExpander& output, int& error);
