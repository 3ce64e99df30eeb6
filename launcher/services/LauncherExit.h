#pragma once
#include <cstdint>

namespace kv {

// Ending the launcher, from any thread.
class LauncherExit {
public:
    virtual ~LauncherExit() = default;
    // Destroys every window and dialog and leaves the main loop (after an open
    // message box has closed).
    virtual void Exit() = 0;
    // The code the launcher ends with, unless a later one replaces it.
    virtual void SetExitCode(int32_t code) = 0;
};

}  // namespace kv
