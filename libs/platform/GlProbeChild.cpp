#include "libs/platform/GlProbeChild.h"

#include "libs/platform/ChildProcess.h"
#include "libs/platform/FileSizeLimit.h"
#include "libs/platform/FileDescriptor.h"
#include "libs/platform/GlProbeAnswer.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace kv {

namespace {

using Clock = std::chrono::steady_clock;

int MillisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Reads the child's answer until it closes its end: false at the deadline, on
// an answer longer than any valid one, or when reading fails.
bool ReadAnswer(int descriptor, Clock::time_point deadline, std::string& answer) {
    char buffer[1024];
    for (;;) {
        pollfd entry{descriptor, POLLIN, 0};
        const int ready = poll(&entry, 1, MillisecondsLeft(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        const int64_t count = ReadSomeBytes(descriptor, buffer, sizeof buffer);
        if (count == 0)
            return true;
        if (count < 0 || answer.size() + static_cast<size_t>(count) > kGlProbeAnswerMaxBytes)
            return false;
        answer.append(buffer, static_cast<size_t>(count));
    }
}

class Pipe {
public:
    Pipe() {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) == 0) {
            readEnd = ends[0];
            writeEnd = ends[1];
        }
    }
    ~Pipe() {
        CloseWriteEnd();
        if (readEnd >= 0)
            CloseDescriptor(readEnd);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    void CloseWriteEnd() {
        if (writeEnd >= 0)
            CloseDescriptor(writeEnd);
        writeEnd = -1;
    }
    int readEnd = -1;
    int writeEnd = -1;
};

}  // namespace

GlProbeChild::GlProbeChild() : GlProbeChild({"/proc/self/exe", kSwitch}, kTimeLimit) {}

GlProbeChild::GlProbeChild(std::vector<std::string> command, std::chrono::milliseconds timeLimit)
    : command(std::move(command)), timeLimit(timeLimit) {}

GlProbeResult GlProbeChild::Run() const {
    const auto deadline = Clock::now() + timeLimit;
    Pipe pipe;
    ChildProcess child;
    if (command.empty() || pipe.readEnd < 0 || child.StartWithOutput(command[0], command, pipe.writeEnd) != 0)
        return {};
    pipe.CloseWriteEnd();  // the child's end alone: its exit ends the answer
    std::string answer;
    const bool answered = ReadAnswer(pipe.readEnd, deadline, answer);
    if (!answered || !child.WaitFor(std::chrono::milliseconds(MillisecondsLeft(deadline))))
        child.Terminate(-1);
    GlProbeResult result;
    if (child.Wait() != 0 || !answered || !ParseGlProbeAnswer(answer, result))
        return {};
    return result;
}

bool GlProbeChild::Requested(int argc, char** argv) {
    return argc == 2 && std::strcmp(argv[1], kSwitch) == 0;
}

int GlProbeChild::Answer() {
    // The driver may write its shader cache: under a file-size limit that
    // write must fail, not end the probe, as it does in the launcher itself.
    IgnoreFileSizeLimitSignal();
    const std::string answer = FormatGlProbeAnswer(ProbeOpenGl());
    const bool written = WriteAllBytes(STDOUT_FILENO, answer.data(), answer.size());
    // Leaves at once: the drivers' exit handlers have nothing to keep, and
    // this process has nothing else to end.
    _exit(written ? 0 : 1);
}

}  // namespace kv
