#include "launcher/app/CommandLineOptions.h"

#include <cstring>

namespace kv {

std::string CommandLineOptions::Get(const char* name) const {
    if (arguments.empty() || name == nullptr)
        return std::string();
    const size_t count = arguments.size() - 1;  // the elements after the program
    if (count <= 1)
        return std::string();
    for (size_t i = 1; i < count; i += 2) {
        if (arguments[i] == name)
            return arguments[i + 1];
    }
    return std::string();
}

std::string CommandLineOptions::ToEightBit(const std::u32string& argument) {
    std::string text;
    text.reserve(argument.size());
    for (const char32_t c : argument) {
        if (c <= 0x7F)
            text += static_cast<char>(c);
        else
            text += c > 0xFFFF ? "__" : "_";
    }
    return text;
}

}  // namespace kv
