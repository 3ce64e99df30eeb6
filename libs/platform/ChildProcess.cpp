/*
 * Starts programs with posix_spawn and then follows the child through a pidfd, which Reap waits on
 * with waitid, the poll-based waits watch for readability and Terminate signals. One mutex guards
 * pidfd, reaped and waiting. Each wait copies the descriptor and sets waiting under the lock, then
 * blocks without it, so Terminate can run from another thread meanwhile and Close leaves the
 * descriptor open. After a successful start pid stays set, so every later start gives EBUSY.
 */
#include "libs/platform/ChildProcess.h"

#include "libs/platform/SystemErrorMap.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
extern "C" {
#include <sys/pidfd.h>
}

extern char** environ;

namespace kv {

namespace {

class SpawnSetup {
public:
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

}  // namespace

ChildProcess::~ChildProcess() {
    Close();
}

int ChildProcess::Start(const std::string& program, const std::vector<std::string>& arguments, bool keepTerminal) {
    return Start(program, arguments, keepTerminal, std::string());
}

int ChildProcess::Start(const std::string& program, const std::vector<std::string>& arguments, bool keepTerminal,
                        const std::string& workingFolder) {
    return Spawn(program, arguments, keepTerminal, workingFolder, -1);
}

int ChildProcess::StartWithOutput(const std::string& program, const std::vector<std::string>& arguments, int outputFd) {
    return Spawn(program, arguments, true, std::string(), outputFd);
}

int ChildProcess::StartWithChannel(const std::string& program, const std::vector<std::string>& arguments,
                                   int channelFd) {
    return Spawn(program, arguments, true, std::string(), channelFd, channelFd);
}

int ChildProcess::Spawn(const std::string& program, const std::vector<std::string>& arguments, bool keepTerminal,
                        const std::string& workingFolder, int outputFd, int inputFd) {
    if (pid > 0)
        return EBUSY;
    SpawnSetup setup;
    if (!keepTerminal) {
        // Without keepTerminal, input and output go to /dev/null and the error descriptor becomes
        // a copy of that output.
        posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&setup.actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&setup.actions, 1, 2);
    }
    // An input descriptor takes the place of the /dev/null input that goes with outputFd; for a
    // channel both are the same descriptor. A dup2 file action clears close-on-exec on the copy,
    // so a socket opened with SOCK_CLOEXEC still reaches the child as 0 and 1.
    if (inputFd >= 0)
        posix_spawn_file_actions_adddup2(&setup.actions, inputFd, 0);
    else if (outputFd >= 0)
        posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
    if (outputFd >= 0)
        posix_spawn_file_actions_adddup2(&setup.actions, outputFd, 1);
    // Runs after the copies, so descriptors 0 to 2 survive and every one from 3 up is closed in
    // the child.
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
    if (!workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&setup.actions, workingFolder.c_str());
    // The child starts with no blocked signals and default handlers.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    posix_spawnattr_setsigdefault(&setup.attributes, &all);
    posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t child = 0;
    const int r = posix_spawn(&child, program.c_str(), &setup.actions, &setup.attributes, argv.data(), environ);
    if (r != 0)
        return r;
    const int fd = pidfd_open(child, 0);
    if (fd < 0) {
        // Without a pidfd the child could not be watched safely: end it now.
        const int saved = errno;
        // Killed and waited for by pid so no zombie is left; errno was saved first because these
        // calls may change it.
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        return saved;
    }
    // The fields are set only on success, so a failed start leaves the object able to start again.
    std::lock_guard lock(mutex);
    pidfd = fd;
    pid = child;
    reaped = false;
    return 0;
}

int ChildProcess::Wait() {
    const std::optional<ChildEnding> ending = Reap();
    if (!ending)
        return -1;
    if (!ending->bySignal)
        return ending->number;
    // A status of 3 gives 3, SIGSEGV (11) gives 139, and the SIGKILL of Terminate(-1) gives -1.
    if (terminated.load() && ending->number == SIGKILL)
        return terminateCode.load();
    return 128 + ending->number;
}

std::optional<ChildEnding> ChildProcess::Reap() {
    int fd;
    {
        std::lock_guard lock(mutex);
        // After a successful Reap, reaped is set and any later Reap returns at once.
        if (pidfd < 0 || reaped)
            return std::nullopt;
        fd = pidfd;
        waiting = true;
    }
    siginfo_t info{};
    int r;
    // The lock is not held here, so Terminate can kill the child while this thread is blocked;
    // waiting keeps Close from closing fd meanwhile.
    do {
        r = waitid(P_PIDFD, static_cast<id_t>(fd), &info, WEXITED);
    } while (r != 0 && errno == EINTR);
    std::lock_guard lock(mutex);
    waiting = false;
    // A failed waitid leaves reaped false, so a later Reap tries again.
    reaped = r == 0;
    if (r != 0)
        return std::nullopt;
    // For a normal exit si_status holds the exit status; otherwise it holds the signal number.
    if (info.si_code == CLD_EXITED)
        return ChildEnding{.bySignal = false, .number = info.si_status & 0xff};
    return ChildEnding{.bySignal = true, .number = info.si_status};
}

bool ChildProcess::WaitFor(std::chrono::milliseconds timeout) {
    return PollForEnd(-1, static_cast<int>(timeout.count()));
}

bool ChildProcess::WaitFor(std::chrono::milliseconds timeout, int wakeFd) {
    return PollForEnd(wakeFd, static_cast<int>(timeout.count()));
}

bool ChildProcess::WaitUntilEnded(int wakeFd) {
    return PollForEnd(wakeFd, -1);
}

ChildProcess::Event ChildProcess::WaitForEndOrOutput(int outputFd, std::chrono::milliseconds timeout, int wakeFd) {
    return PollForEvent(outputFd, wakeFd, static_cast<int>(timeout.count()));
}

bool ChildProcess::PollForEnd(int wakeFd, int timeoutMs) {
    return PollForEvent(-1, wakeFd, timeoutMs) == Event::Ended;
}

ChildProcess::Event ChildProcess::PollForEvent(int outputFd, int wakeFd, int timeoutMs) {
    int fd;
    {
        std::lock_guard lock(mutex);
        if (pidfd < 0 || reaped)
            return Event::Ended;
        fd = pidfd;
        waiting = true;
    }
    // A pidfd becomes readable when its process ends; poll skips a descriptor of -1.
    pollfd entries[3] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}, {outputFd, POLLIN, 0}};
    int r;
    do {
        r = poll(entries, 3, timeoutMs);
    } while (r < 0 && errno == EINTR);
    std::lock_guard lock(mutex);
    waiting = false;
    // A poll failure is reported as Ended; otherwise the end outranks the wake descriptor, which
    // outranks the output, whatever else was ready at the same time.
    if (r < 0 || (entries[0].revents & POLLIN) != 0)
        return Event::Ended;
    if (entries[1].revents != 0)
        return Event::Woken;
    // Any revents, hang-up and error included, counts, so a closed output pipe reads as Readable.
    if (entries[2].revents != 0)
        return Event::Readable;
    return Event::TimedOut;
}

bool ChildProcess::Terminate(int code) {
    std::lock_guard lock(mutex);
    if (pidfd < 0 || reaped)
        return false;
    // The code is stored before the signal goes out, so a Wait that sees the SIGKILL ending
    // already finds it.
    terminateCode.store(code);
    terminated.store(true);
    return pidfd_send_signal(pidfd, SIGKILL, nullptr, 0) == 0;
}

void ChildProcess::Close() {
    std::lock_guard lock(mutex);
    if (pidfd < 0 || waiting)
        return;
    close(pidfd);
    pidfd = -1;
}

std::string ChildEnding::Text() const {
    if (!bySignal)
        return "exit status " + std::to_string(number);
    // sigabbrev_np gives the name without its SIG prefix, such as SEGV for 11, and null for a
    // number it has no name for.
    const char* name = sigabbrev_np(number);
    if (name == nullptr)
        return "killed by signal " + std::to_string(number);
    return std::string("killed by signal SIG") + name + " (" + std::to_string(number) + ")";
}

int ChildProcess::WindowsErrorOfStart(int error) {
    if (error == 0)
        return 0;
    const uint32_t code = SystemErrorFromErrno(error);
    // A nonzero errno that SystemErrorFromErrno maps to 0 still becomes a failure code, never
    // success.
    return code != 0 ? static_cast<int>(code) : 31;  // ERROR_GEN_FAILURE
}

}  // namespace kv
