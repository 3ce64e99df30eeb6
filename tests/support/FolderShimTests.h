#pragma once
#include <string>
#include <utility>
#include <vector>

namespace kv {

// The main of a test program whose temporary folders behave like a file
// system players install to: it starts the program again with the folder
// shim (tests/support/shim) loaded and the given settings of it, its
// temporary folders inside the shim's folder, runs the tests there and
// removes the folder after them. Gives the program's exit status.
int RunTestsInShimFolder(int argc, char** argv, const std::vector<std::pair<std::string, std::string>>& shimSettings);

}  // namespace kv
