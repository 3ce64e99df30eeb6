#include "libs/platform/GlProbeChild.h"

#include "libs/platform/ChildProcess.h"
#include "libs/platform/FileSizeLimit.h"
#include "libs/platform/FileDescriptor.h"
#include "libs/platform/GlProbeAnswer.h"
#include "libs/platform/WakeEvent.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <unistd.h>

namespace kv {

namespace {

// How long a probe that was ended is waited for.
constexpr std::chrono::milliseconds kEndedChildWait{2000};

using Clock = std::chrono::steady_clock;

int MillisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Signalled once the program is ending: every wait for a probe ends.
WakeEvent& AbandonEvent() {
    static WakeEvent event;
    return event;
}

bool Abandoned() {
    return AbandonEvent().Wait(0);
}

enum class Reading { Complete, TimedOut, TooLong, Failed, Abandoned };

// Takes one piece of what the child wrote (a poll said it is there, so this
// does not block): how the reading ends, or nothing while the answer is not
// whole yet.
std::optional<Reading> ReadPiece(int descriptor, std::string& answer) {
    char buffer[1024];
    const int64_t count = ReadSomeBytes(descriptor, buffer, sizeof buffer);
    if (count == 0)
        return Reading::Complete;
    if (count < 0)
        return Reading::Failed;
    if (answer.size() + static_cast<size_t>(count) > kGlProbeAnswerMaxBytes)
        return Reading::TooLong;
    answer.append(buffer, static_cast<size_t>(count));
    GlProbeResult whole;
    if (ParseGlProbeAnswer(answer, whole))
        return Reading::Complete;
    return std::nullopt;
}

// Once the child has ended, all it wrote is in the pipe: takes what is there
// now and no more, since a descendant may hold the pipe open for ever.
Reading ReadWhatIsLeft(int descriptor, std::string& answer) {
    for (;;) {
        pollfd entry{descriptor, POLLIN, 0};
        const int ready = poll(&entry, 1, 0);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return Reading::Failed;
        if (ready == 0)
            return Reading::Complete;
        if (const std::optional<Reading> end = ReadPiece(descriptor, answer))
            return *end;
    }
}

// Reads the child's answer until it is whole, the child has ended (and what it
// wrote is read) or closed its output, the deadline passes, the answer grows
// longer than any valid one, or the probes are abandoned. The end of the
// output alone is not awaited: a helper process the driver started may
// inherit it and keep it open long after the child has answered and ended.
Reading ReadAnswer(ChildProcess& child, int descriptor, Clock::time_point deadline, std::string& answer) {
    for (;;) {
        const auto left = std::chrono::milliseconds(MillisecondsLeft(deadline));
        switch (child.WaitForEndOrOutput(descriptor, left, AbandonEvent().Descriptor())) {
        case ChildProcess::Event::Woken: return Reading::Abandoned;
        case ChildProcess::Event::TimedOut: return Reading::TimedOut;
        case ChildProcess::Event::Ended: return ReadWhatIsLeft(descriptor, answer);
        case ChildProcess::Event::Readable: break;
        }
        if (const std::optional<Reading> end = ReadPiece(descriptor, answer))
            return *end;
    }
}

std::string LimitText(std::chrono::milliseconds limit) {
    const long long ms = limit.count();
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

GlProbeRun Failed(GlProbeOutcome outcome, std::string problem) {
    GlProbeRun run;
    run.outcome = outcome;
    run.problem = std::move(problem);
    return run;
}

// What a child that was read as far as reading, that ended (or was ended) with
// status, and that wrote answer, gave.
GlProbeRun Judge(Reading reading, bool ended, int status, const std::string& answer, std::chrono::milliseconds limit) {
    if (reading == Reading::Abandoned || (!ended && Abandoned()))
        return Failed(GlProbeOutcome::Abandoned, "probe abandoned");
    if (reading == Reading::TimedOut || (reading == Reading::Complete && !ended))
        return Failed(GlProbeOutcome::TimedOut, "probe timed out after " + LimitText(limit));
    if (reading == Reading::TooLong)
        return Failed(GlProbeOutcome::Nonsense,
                      "probe answered nonsense (more than " + std::to_string(kGlProbeAnswerMaxBytes) + " bytes)");
    if (reading == Reading::Failed || status != 0)
        return Failed(GlProbeOutcome::Crashed, "probe crashed (status " + std::to_string(status) + ")");
    GlProbeRun run;
    if (!ParseGlProbeAnswer(answer, run.result))
        return Failed(GlProbeOutcome::Nonsense, "probe answered nonsense");
    run.outcome = GlProbeOutcome::Answered;
    return run;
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

GlProbeChild::GlProbeChild(std::vector<std::string> command, std::chrono::milliseconds timeLimit)
    : command(std::move(command)), timeLimit(timeLimit) {}

GlProbeRun GlProbeChild::Run() const {
    const auto deadline = Clock::now() + timeLimit;
    if (Abandoned())
        return Failed(GlProbeOutcome::Abandoned, "probe abandoned");
    Pipe pipe;
    ChildProcess child;
    if (command.empty() || pipe.readEnd < 0 || child.StartWithOutput(command[0], command, pipe.writeEnd) != 0)
        return Failed(GlProbeOutcome::NotStarted, "probe could not be started");
    pipe.CloseWriteEnd();  // the child's end alone (and its descendants')
    std::string answer;
    const Reading reading = ReadAnswer(child, pipe.readEnd, deadline, answer);
    const bool ended = reading == Reading::Complete &&
                       child.WaitFor(std::chrono::milliseconds(MillisecondsLeft(deadline)),
                                     AbandonEvent().Descriptor());
    if (!ended) {
        child.Terminate(-1);
        // A child held inside a driver's call in the kernel ends only once it
        // leaves it: it is given a moment, then left behind unreaped.
        if (!child.WaitFor(kEndedChildWait))
            return Judge(reading, false, -1, answer, timeLimit);
    }
    const int status = child.Wait();
    return Judge(reading, ended, status, answer, timeLimit);
}

void GlProbeChild::AbandonAll() {
    AbandonEvent().Signal();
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
