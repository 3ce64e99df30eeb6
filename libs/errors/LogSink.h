#pragma once
#include <cstdint>
#include <string_view>

namespace kv {

// Where log lines go. Levels: 1 and 2 errors, 3 and 4 warnings, 8 plain text,
// others information.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void Write(std::string_view text, uint32_t level) = 0;
};

}  // namespace kv
