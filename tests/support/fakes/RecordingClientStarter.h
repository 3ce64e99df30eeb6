#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "launcher/services/ClientStarter.h"
#include "support/fakes/Recording.h"

namespace kv {

// One start of the client as it was asked for.
struct ClientStart {
    std::string executable;
    std::vector<std::string> arguments;
    std::string commandLine;
};

// Starts nothing: keeps the last start asked for, from any thread, logs
// "Starter.Launch <executable>" and answers as the test sets it.
class RecordingClientStarter : public ClientStarter, public Recording {
public:
    using Recording::Recording;
    int32_t Launch(const std::string& executable, const std::vector<std::string>& arguments,
                   const std::string& commandLine) override;

    bool Started() const;
    // The last start, or an empty one before any.
    ClientStart Last() const;

    std::atomic<int32_t> result{0};  // 0: started, else the error code of the failure

private:
    mutable std::mutex mutex;
    std::optional<ClientStart> last;
};

}  // namespace kv
