/*
 * Looks up option values by walking the pairs after the program element, and folds arguments to
 * 7-bit text, decoding UTF-8 bytes to code points first when given bytes.
 */
#include "launcher/app/CommandLineOptions.h"

#include <cstring>

#include "libs/text/Utf8Sequence.h"

namespace kv {

std::string CommandLineOptions::Get(const char* name) const {
    if (arguments.empty() || name == nullptr)
        return std::string();
    const size_t count = arguments.size() - 1;  // the elements after the program
    if (count <= 1)
        return std::string();
    // Names are checked at 1, 3, ... below count, so i + 1 stays in range; for {prog, -a, x, -b},
    // count is 3 and only position 1 is checked, since no value follows -b.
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

std::string CommandLineOptions::Utf8ToEightBit(std::string_view argument) {
    std::u32string characters;
    for (size_t position = 0; position < argument.size();) {
        uint32_t c = 0;
        if (!ReadUtf8Sequence(argument, position, c)) {
            c = 0x80;  // stands for the byte that was skipped
            ++position;
        }
        characters.push_back(static_cast<char32_t>(c));
    }
    return ToEightBit(characters);
}

}  // namespace kv
