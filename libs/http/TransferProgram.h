#pragma once
#include <string>
#include <vector>

namespace kv {

// Where the transfer program (the helper that runs each transfer, see
// TransferHost) is: beside the running program, as in the build folder, or in
// the installed helper folder, ../libexec/kelvane from the program's folder.
class TransferProgram {
public:
    static constexpr const char* kName = "kelvane-transfer";

    // Its path; empty when it is in neither place (every transfer then fails).
    // placesTried, when given, receives the places looked at.
    static std::string Path(std::vector<std::string>* placesTried = nullptr);
    // Makes Path answer path from now on, for programs that are not installed
    // beside it (test programs).
    static void Use(const std::string& path);
};

}  // namespace kv
