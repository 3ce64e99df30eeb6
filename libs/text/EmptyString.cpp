#include "libs/text/EmptyString.h"

namespace kv {

// Priority 101 puts it ahead of every default-priority static initialiser, so
// other static objects may hand it out from their constructors.
__attribute__((init_priority(101))) const std::string EmptyString;

}  // namespace kv
