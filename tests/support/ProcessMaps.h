#pragma once
#include <string>

namespace kv {

// Whether a file whose path holds the given text (a library's name) is mapped
// into this process.
bool MappedIntoThisProcess(const std::string& text);
// The path of the first such file; empty when there is none.
std::string MappedPathHolding(const std::string& text);

}  // namespace kv
