#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace kv {

// The client files of the launch: checked on disk or downloaded, each on a
// thread of its own. The launch task starts them and watches them.
class ClientFileDownloads {
public:
    virtual ~ClientFileDownloads() = default;
    // Makes the install folder and starts one job per file; the install
    // folder, or none (after the fatal error) when it cannot be made. onReady
    // runs once every file is in place and verified, on the job thread that
    // made the last one ready.
    virtual std::optional<std::string> Start(uint32_t binaryCount, int32_t binaryType,
                                             std::function<void()> onReady) = 0;
    // Every job has ended, well or not (none started counts as ended).
    virtual bool AllEnded() const = 0;
    // Bytes done and in all over the jobs.
    virtual void Progress(uint64_t& done, uint64_t& total) const = 0;
    // The launch is stopping: the jobs end at once, without errors.
    virtual void RequestStop() = 0;
};

}  // namespace kv
