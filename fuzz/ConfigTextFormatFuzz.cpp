// Formats arbitrary texts: the result never grows by more than the arguments
// given, and a format without "%" comes back unchanged.
#include "libs/text/ConfigTextFormat.h"

#include <cstdlib>
#include <string>

using namespace kv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    // The first line is the format, the following two the arguments.
    size_t first = input.find('\n');
    std::string format = input.substr(0, first);
    std::string rest = first == std::string::npos ? "" : input.substr(first + 1);
    size_t second = rest.find('\n');
    std::string a = rest.substr(0, second);
    std::string b = second == std::string::npos ? "" : rest.substr(second + 1);
    std::string out = FormatConfigText(format, {a, b});
    if (out.size() > format.size() + a.size() + b.size())
        std::abort();
    if (format.find('%') == std::string::npos && out != format)
        std::abort();
    return 0;
}
