#pragma once
#include <string>

namespace kv {

// The one shared empty string that lookups return a reference to when a key is
// absent. Constructed before any other static object of the program.
extern const std::string EmptyString;

}  // namespace kv
