// Converts arbitrary bytes to UTF-16 and back: the UTF-16 must be well formed
// (every surrogate in a proper pair), and its round trip must be stable.
#include "libs/text/TextConversion.h"

#include <cstdlib>
#include <string>

namespace kv {

namespace {
bool IsWellFormed(const std::u16string& units) {
    for (size_t i = 0; i < units.size(); ++i) {
        char16_t u = units[i];
        if (u >= 0xDC00 && u <= 0xDFFF)
            return false;
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 >= units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF)
                return false;
            ++i;
        }
    }
    return true;
}
}  // namespace

}  // namespace kv

using namespace kv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string units;
    size_t consumed = Utf8ToUtf16(reinterpret_cast<const char*>(data), size, units);
    if (consumed > size || units.size() > 2 * consumed || !IsWellFormed(units))
        std::abort();
    std::string bytes = Utf16ToUtf8(units);
    if (Utf8ToUtf16(bytes) != units)
        std::abort();
    return 0;
}
