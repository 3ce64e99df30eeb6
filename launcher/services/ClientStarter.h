#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kv {

// The launcher's exit code when the client cannot be started.
inline constexpr int32_t kClientStartFailedExitCode = 255;

// Starts the game client (the launch thread's last step).
class ClientStarter {
public:
    virtual ~ClientStarter() = default;
    // 0 when started, else the Windows-style error code of the failure.
    // commandLine is the text form of the arguments, for display only.
    virtual int32_t Launch(const std::string& executable, const std::vector<std::string>& arguments,
                           const std::string& commandLine) = 0;
};

}  // namespace kv
