// Converts arbitrary UTF-16 units to UTF-8: never more than three bytes a unit,
// and the UTF-8 made converts back to UTF-16 that gives the same UTF-8.
#include "libs/text/TextConversion.h"

#include <cstdlib>
#include <cstring>
#include <string>

using namespace kv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string units(size / 2, u'\0');
    std::memcpy(units.data(), data, units.size() * 2);
    std::string bytes;
    size_t consumed = Utf16ToUtf8(units.data(), units.size(), bytes);
    if (consumed > units.size() || bytes.size() > 3 * consumed)
        std::abort();
    std::string again = Utf16ToUtf8(Utf8ToUtf16(bytes));
    if (again != bytes.substr(0, bytes.find('\0')))
        std::abort();
    return 0;
}
