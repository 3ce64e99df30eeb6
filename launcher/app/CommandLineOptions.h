#pragma once
#include "libs/text/CommandLineSplit.h"

#include <string>
#include <string_view>

namespace kv {

// The launcher's arguments: element 0 is the program (empty when the list was
// split from Steam's launch command line); the rest are option and value pairs.
class CommandLineOptions {
public:
    CommandLineOptions() = default;
    explicit CommandLineOptions(ArgumentList arguments) : arguments(std::move(arguments)) {}

    // The value after the first element equal to name at an odd position
    // (1, 3, 5, ...), or the empty text. A value is whatever element follows.
    std::string Get(const char* name) const;

    const ArgumentList& Arguments() const { return arguments; }

    // An argument as the launcher reads it: every character above 127 becomes
    // "_", one per UTF-16 unit (so a character above U+FFFF gives two).
    static std::string ToEightBit(const std::u32string& argument);
    // The same for an argument's bytes, read as UTF-8 whatever the locale; a
    // byte that starts no valid sequence counts as one character above 127.
    static std::string Utf8ToEightBit(std::string_view argument);

private:
    ArgumentList arguments;
};

}  // namespace kv
