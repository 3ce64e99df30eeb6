/*
 * Forks, runs body in the child, and waits for the child's own exit status.
 */
#include "support/ChildExit.h"

#include <sys/wait.h>
#include <unistd.h>

namespace kv {

int ExitStatusInChild(const std::function<int()>& body) {
    const pid_t child = fork();
    // _exit skips the atexit handlers and stdio flushing the child copied from the test.
    if (child == 0)
        _exit(body());
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

}  // namespace kv
