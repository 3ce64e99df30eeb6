/*
 * Runs a body in a forked child whose standard error goes into a pipe, and collects that text and
 * how the child ended. The parent reads the pipe until end of file and then polls waitpid without
 * blocking, all under one deadline. A child still running at the deadline is killed and reaped.
 */
#include "CrashChild.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kv {

namespace {
// Does not block: returns false while the child is still running, otherwise fills in the signal or
// the exit code from the status.
bool Reap(pid_t pid, ChildEnd& end) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) != pid)
        return false;
    end.ended = true;
    if (WIFSIGNALED(status))
        end.signal = WTERMSIG(status);
    else if (WIFEXITED(status))
        end.exitCode = WEXITSTATUS(status);
    return true;
}
}  // namespace

ChildEnd RunCrashingChild(const std::function<void()>& body, int timeoutMs) {
    ChildEnd end;
    int errorPipe[2];
    if (pipe(errorPipe) != 0)
        return end;
    const pid_t pid = fork();
    if (pid == 0) {
        close(errorPipe[0]);
        // The child's descriptor 2 now writes into the pipe.
        dup2(errorPipe[1], 2);
        close(errorPipe[1]);
        body();
        // _exit skips atexit handlers and static destructors in the forked copy.
        _exit(0);
    }
    // Closing the parent's write end lets read return 0 once the child's copies are closed.
    close(errorPipe[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool open = true;
    while (std::chrono::steady_clock::now() < deadline) {
        if (open) {
            pollfd reader{errorPipe[0], POLLIN, 0};
            // Waits at most 20 ms, so the deadline is checked often.
            if (poll(&reader, 1, 20) > 0) {
                char buffer[4096];
                const ssize_t got = read(errorPipe[0], buffer, sizeof buffer);
                if (got > 0)
                    end.errorText.append(buffer, static_cast<size_t>(got));
                else if (got == 0 || errno != EINTR)
                    open = false;
            }
        } else {
            usleep(20000);
        }
        // Reaping is tried only after end of file, so no output is lost.
        if (!open && Reap(pid, end))
            break;
    }
    close(errorPipe[0]);
    if (!end.ended) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    return end;
}

std::string FirstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

}  // namespace kv
