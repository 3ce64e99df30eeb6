#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace kv {

// What fakes were asked, in order, one entry a call ("Service.Member
// arguments"); any thread. Fakes that share one log show a test the order of
// calls across services.
class CallLog {
public:
    void Record(std::string entry);
    int Count(const std::string& entry) const;
    std::vector<std::string> Entries() const;
    void Clear();

    // Waits until done() holds, asking again after each entry recorded; false
    // when the time is up first. done() runs without the log's lock, so it may
    // read the log and the fakes.
    bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

private:
    mutable std::mutex mutex;
    std::condition_variable recorded;
    std::vector<std::string> entries;
    uint64_t changes = 0;  // entries recorded so far, cleared ones too
};

}  // namespace kv
