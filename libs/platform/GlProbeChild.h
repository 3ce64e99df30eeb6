#pragma once
#include "libs/platform/EglProbe.h"

#include <chrono>
#include <string>
#include <vector>

namespace kv {

// The OpenGL probe run in a short-lived child process, so that the drivers it
// loads (with software rendering, all of LLVM: some 50 MiB that are never
// unloaded) go with that process instead of staying in the launcher. The child
// is the launcher's own program started again with kSwitch, which its main()
// answers before anything else starts. A child that cannot start, fails, hangs
// past the time limit or answers anything but the expected lines gives the
// result of a failed probe: no library, no context.
class GlProbeChild {
public:
    static constexpr const char* kSwitch = "--kelvane-probe-opengl";
    static constexpr std::chrono::milliseconds kTimeLimit{5000};

    // The running program itself with kSwitch.
    GlProbeChild();
    // Another command (command[0] is the program's path), for tests.
    GlProbeChild(std::vector<std::string> command, std::chrono::milliseconds timeLimit);

    GlProbeResult Run() const;

    // For main(): whether the arguments ask this process to be the probe.
    static bool Requested(int argc, char** argv);
    // Probes in this process and writes the answer to standard output; the
    // process status.
    static int Answer();

private:
    std::vector<std::string> command;
    std::chrono::milliseconds timeLimit;
};

}  // namespace kv
