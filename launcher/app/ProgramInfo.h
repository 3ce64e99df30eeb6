#pragma once
#include <string>

namespace kv {

// What the launcher tells about itself without starting: its usage for
// "--help" (or "-h") and its version for "--version", each only as the one
// argument.
// main() answers before anything else runs, so no display is needed and
// nothing is read or written but the standard output: no folder, lock,
// preference or link registration. Any other arguments are the launcher's.
class ProgramInfo {
public:
    enum class Request { None, Usage, Version };

    static Request Requested(int argc, const char* const* argv);
    static std::string UsageText();
    static std::string VersionText();
    // Writes the answer to the standard output; the process status (1 when
    // it could not be written, with a line on the standard error).
    static int Answer(Request request);
};

}  // namespace kv
