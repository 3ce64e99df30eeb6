// Decodes arbitrary text: it must stay within the reserved bytes, and whatever
// decodes must encode back to text that decodes to the same bytes.
#include "libs/text/Base64Codec.h"
#include "libs/text/ByteBuffer.h"

#include <cstdlib>
#include <string>

using namespace kv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    const Base64Codec& codec = Base64Codec::Instance();
    ByteBuffer decoded;
    bool ok = codec.DecodeToBuffer(decoded, text);
    if (decoded.Size() > size * 3 / 4 || decoded.Position() > decoded.Size())
        std::abort();
    if (!ok)
        return 0;
    std::string encoded;
    Base64Encode(encoded, decoded.Data(), decoded.Size());
    ByteBuffer again;
    if (!codec.DecodeToBuffer(again, encoded) || again.View() != decoded.View())
        std::abort();
    return 0;
}
