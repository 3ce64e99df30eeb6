// "download_hash_%u" comes from the configuration document: any text must be
// decoded and opened, or refused, without a crash or a read outside it.
#include "launcher/clientfiles/SignedHash.h"
#include "libs/text/Base64Codec.h"
#include "libs/text/ByteBuffer.h"

#include <string_view>

using namespace kv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ByteBuffer decoded;
    if (!Base64Codec::Instance().DecodeToBuffer(decoded, std::string_view(reinterpret_cast<const char*>(data), size)))
        return 0;
    std::vector<uint8_t> opened;
    OpenSignedHash(decoded.Data(), static_cast<size_t>(decoded.Position()), opened);
    if (opened.size() > 512)
        __builtin_trap();
    return 0;
}
