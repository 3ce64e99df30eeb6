#pragma once
#include <cstdint>
#include <string_view>

namespace kv {

// A line of the launcher's log (standard error) that outside input may repeat
// without bound, such as one per message of a flooding client: the first few
// are written, then one in a thousand with the count so far.
class RepeatedLogLine {
public:
    static constexpr uint64_t kWrittenOneByOne = 8;
    static constexpr uint64_t kWriteEvery = 1000;

    // Counts the event; writes the text when its turn has come.
    void Write(std::string_view text);
    uint64_t Count() const { return count; }

private:
    uint64_t count = 0;
};

}  // namespace kv
