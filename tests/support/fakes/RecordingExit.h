#pragma once
#include <atomic>
#include <cstdint>
#include <functional>

#include "launcher/services/LauncherExit.h"
#include "support/fakes/Recording.h"

namespace kv {

// The launcher's end as the parts ask for it, from any thread: logged as
// "Exit.Exit" and "Exit.SetExitCode <code>", the code and the count kept.
class RecordingExit : public LauncherExit, public Recording {
public:
    using Recording::Recording;
    void Exit() override;
    void SetExitCode(int32_t code) override;

    int ExitCalls() const { return exits; }
    int32_t ExitCode() const { return exitCode; }

    // What the real exit would do that the test relies on (destroying a
    // window, say); runs on the caller's thread, on every Exit.
    std::function<void()> onExit;

private:
    std::atomic<int> exits{0};
    std::atomic<int32_t> exitCode{0};
};

}  // namespace kv
