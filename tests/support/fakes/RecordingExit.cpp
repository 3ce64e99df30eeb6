/*
 * Counts and logs each Exit, then runs the test's onExit hook; SetExitCode keeps the last code it
 * was given.
 */
#include "support/fakes/RecordingExit.h"

#include <string>

namespace kv {

void RecordingExit::Exit() {
    ++exits;
    log.Record("Exit.Exit");
    if (onExit)
        onExit();
}

void RecordingExit::SetExitCode(int32_t code) {
    exitCode = code;
    log.Record("Exit.SetExitCode " + std::to_string(code));
}

}  // namespace kv
