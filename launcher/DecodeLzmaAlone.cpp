/*
 * Hands the buffer's bytes and size to the expander unchanged.
 */
#include "launcher/DecodeLzmaAlone.h"

#include "libs/text/ByteBuffer.h"

bool DecodeLzmaAlone(const ByteBuffer& input, LzmaExpander& output, int& error)
{
    return output.Expand(input.Data(), static_cast<size_t>(input.Size()), error);
}
