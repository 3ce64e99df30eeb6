#pragma once
#include "libs/platform/EglProbe.h"

#include <chrono>
#include <string>
#include <vector>

namespace kv {

// How a run of the probe's child went.
enum class GlProbeOutcome {
    Answered,    // a well-formed answer, and the child ended well
    NotStarted,  // the child could not be started
    TimedOut,    // no whole answer, or no end, within the time limit
    Crashed,     // ended by a signal or with a failure status
    Nonsense,    // ended, but what it wrote is no answer
    Abandoned,   // given up because the program is ending (GlProbeChild::AbandonAll)
};

struct GlProbeRun {
    GlProbeOutcome outcome = GlProbeOutcome::NotStarted;
    // The child's answer; that of a failed probe (no library, no context)
    // unless the outcome is Answered.
    GlProbeResult result;
    // What went wrong, for a person ("probe timed out after 45 s"); empty
    // when the child answered.
    std::string problem;
};

// The OpenGL probe run in a short-lived child process, so that the drivers it
// loads (with software rendering, all of LLVM: some 50 MiB that are never
// unloaded) go with that process instead of staying in the launcher. The child
// is the launcher's own program started again with kSwitch, which its main()
// answers before anything else starts. The child is watched like outside
// input: one that cannot start, fails, hangs past the time limit or answers
// anything but the expected lines gives the result of a failed probe, and
// the run tells which of these it was.
class GlProbeChild {
public:
    static constexpr const char* kSwitch = "--kelvane-probe-opengl";
    // A probe answers in well under a second once its driver is warm. The
    // first start after a driver update or with a cold shader cache, or a
    // slow proprietary driver on a machine busy with a session's start, can
    // take many seconds more; a driver that has not answered in 45 s has hung.
    // The launcher's window stays responsive meanwhile: the launch thread
    // waits here, and the launcher's end abandons the wait.
    static constexpr std::chrono::milliseconds kTimeLimit{45000};

    // The running program itself, as the probe's program.
    static constexpr const char* kOwnProgram = "/proc/self/exe";

    // command[0] is the program's path: kOwnProgram with kSwitch, or another
    // command in tests.
    GlProbeChild(std::vector<std::string> command, std::chrono::milliseconds timeLimit);

    GlProbeRun Run() const;

    // Ends every probe of this process that is waiting for its child, and
    // every later one at once, as Abandoned: the program is ending. Any thread.
    static void AbandonAll();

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
