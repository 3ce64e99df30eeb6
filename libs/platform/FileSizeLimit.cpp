/*
 * Ignores SIGXFSZ process-wide, with an empty mask and no flags.
 */
#include "libs/platform/FileSizeLimit.h"

#include <csignal>

namespace kv {

void IgnoreFileSizeLimitSignal() {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(SIGXFSZ, &action, nullptr);
}

}  // namespace kv
