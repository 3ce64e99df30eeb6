/*
 * Makes this process a child subreaper for the object's lifetime and, when it goes, kills and
 * reaps the process whose id the pid file holds.
 */
#include "support/DescendantReaper.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <cstdlib>

#include "support/TempDir.h"

namespace kv {

DescendantReaper::DescendantReaper(std::string pidFile) : pidFile(std::move(pidFile)) {
    adopting = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
}

DescendantReaper::~DescendantReaper() {
    std::string pidText;
    // A missing file gives 0, and so does text atol cannot read as a number, so nothing is killed.
    const pid_t pid = ReadWholeFile(pidFile, pidText) ? static_cast<pid_t>(std::atol(pidText.c_str())) : 0;
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);  // this process's child once its parent has gone
    }
    // Undoes the setting only when this object turned it on.
    if (adopting)
        prctl(PR_SET_CHILD_SUBREAPER, 0);
}

}  // namespace kv
