#pragma once
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kv {

// How a reaped child ended: the status it exited with, or the signal that
// killed it.
struct ChildEnding {
    bool bySignal = false;
    int number = 0;  // the exit status (0 to 255) or the signal's number

    // "exit status 3", "killed by signal SIGSEGV (11)", "killed by signal 40"
    // (a signal without a name).
    std::string Text() const;
};

// A started program watched through a pidfd: it is waited for and ended
// through that descriptor, so a signal can never reach a reused process id.
// The child inherits no descriptor but 0 to 2.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts program with the argument vector (arguments[0] is the name the
    // program sees). keepTerminal: the standard descriptors are the caller's;
    // otherwise they are /dev/null. 0 on success, else the errno of the failure.
    int Start(const std::string& program, const std::vector<std::string>& arguments, bool keepTerminal);
    // The same, the child starting in workingFolder (the caller's own when empty).
    int Start(const std::string& program, const std::vector<std::string>& arguments, bool keepTerminal,
              const std::string& workingFolder);
    // Starts program with its standard output on outputFd (the writing end of
    // a pipe, say), its input from /dev/null and its errors the caller's.
    int StartWithOutput(const std::string& program, const std::vector<std::string>& arguments, int outputFd);
    // Starts program with channelFd (one end of a socket pair) as both its
    // standard input and output, its errors the caller's.
    int StartWithChannel(const std::string& program, const std::vector<std::string>& arguments, int channelFd);

    // Blocks until the child has ended and reaps it. Its exit code: the low 8
    // bits of its status, 128 + signal when a signal killed it, or the code
    // given to Terminate. -1 when nothing was started or waiting failed.
    int Wait();
    // The same, telling how the child ended as it is: its exit status or the
    // signal that killed it (SIGKILL after Terminate). Nothing when nothing was
    // started, it was reaped already or waiting failed.
    std::optional<ChildEnding> Reap();

    // Waits at most timeout for the child to end: true (and then Wait reaps it
    // at once) when it has ended or there is nothing to wait for.
    bool WaitFor(std::chrono::milliseconds timeout);
    // The same, giving up (false) as well when wakeFd becomes readable.
    bool WaitFor(std::chrono::milliseconds timeout, int wakeFd);
    // Waits until the child has ended (true; Wait then reaps it at once) or
    // wakeFd becomes readable (false: the child is left as it is).
    bool WaitUntilEnded(int wakeFd);

    // What ended a wait for the child or for its output.
    enum class Event { Ended, Woken, Readable, TimedOut };
    // Waits at most timeout for the child to end (or nothing to wait for),
    // wakeFd to become readable or outputFd to become readable or closed, and
    // tells which came first; when several came at once, in the order above.
    // For a child whose output may stay open after its end (a descendant
    // that inherited it): its end is seen all the same.
    Event WaitForEndOrOutput(int outputFd, std::chrono::milliseconds timeout, int wakeFd);

    // Ends a running child; Wait then reports code. False when there is no
    // child or it was already reaped.
    bool Terminate(int code);

    // Closes the pidfd (not while a Wait is blocked on it); Terminate does
    // nothing afterwards.
    void Close();

    bool Started() const { return pid > 0; }
    int Pid() const { return pid; }

    // The Windows error code the launcher's logic branches on for a start
    // failure (library-load failures are 1114, 1154 and 1157).
    static int WindowsErrorOfStart(int error);

private:
    // True once the child has ended (or on a failure); false when wakeFd
    // became readable or the time passed first.
    bool PollForEnd(int wakeFd, int timeoutMs);
    // The same, telling what came; outputFd (-1: none) counts as well. A
    // failure counts as the end.
    Event PollForEvent(int outputFd, int wakeFd, int timeoutMs);
    // keepTerminal as for Start; outputFd, when not -1, replaces the output,
    // and inputFd, when not -1, the input (else /dev/null with outputFd).
    int Spawn(const std::string& program, const std::vector<std::string>& arguments, bool keepTerminal,
              const std::string& workingFolder, int outputFd, int inputFd = -1);

    std::mutex mutex;  // guards pidfd against Close and Terminate racing Wait
    int pidfd = -1;
    int pid = 0;
    bool reaped = false;
    bool waiting = false;  // a Wait is blocked on pidfd: it must stay open
    std::atomic<int> terminateCode{0};
    std::atomic<bool> terminated{false};
};

}  // namespace kv
