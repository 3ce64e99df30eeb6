/*
 * Hands the whole body to the expander, which reports any sub-code.
 */
#include "launcher/clientfiles/DecodeLzmaAlone.h"

namespace kv {

bool DecodeLzmaAlone(const uint8_t* body, size_t size, LzmaExpander& output, int& error) {
    return output.Expand(body, size, error);
}

}  // namespace kv
