#pragma once
#include <cstdint>

namespace kv {

// The launch states, stepped one at a time by the "Download" thread.
enum class LaunchState : int32_t {
    None = 0,  // no state requested
    LoadPreferences = 1,
    ShowLoading = 2,
    ResolveConfigUrl = 3,
    StartConfigRequest = 4,
    PollConfigRequest = 5,
    CheckFolders = 6,
    StartClientFiles = 7,
    ClientFilesProgress = 8,
    ClientFilesDone = 9,
    StartClient = 10,
    OfferUpdate = 11,
    StartSetupDownload = 12,
    PollSetupDownload = 13,
    SaveSetup = 14,
    RunSetup = 15,
    WaitForSetup = 16,
    Finished = 17,
};

// The launch as the windows see it, from any thread.
class LaunchView {
public:
    virtual ~LaunchView() = default;
    // The launch's requested state while one is pending, else its state.
    virtual LaunchState State() const = 0;
    // The launch has been asked for its final state (a stop or a fatal error).
    virtual bool StopPending() const = 0;
};

}  // namespace kv
