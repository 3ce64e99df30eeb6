#pragma once
#include <string>
#include <vector>

namespace kv {

// A command line as a list of arguments, in order.
using ArgumentList = std::vector<std::string>;

// A copy of count NUL-terminated strings, the program (first element) included.
ArgumentList ArgvToVector(int count, const char* const* arguments);

// Splits a launch command line that holds no program name (as Steam hands it
// over) at blanks alone. Element 0 is the empty string in the program's place.
// A double-quoted run is one argument (blanks included); text glued before or
// after a quoted run is dropped, an unterminated run is dropped, and there is
// no escape character.
ArgumentList SplitCommandLine(const char* line);

}  // namespace kv
