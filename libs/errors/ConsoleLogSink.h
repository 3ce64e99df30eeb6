#pragma once
#include "libs/errors/LogSink.h"

namespace kv {

// Writes each line to standard output, coloured by level (red for 1 and 2,
// yellow for 3 and 4, green otherwise; level 8 without colour), and flushes.
class ConsoleLogSink final : public LogSink {
public:
    void Write(std::string_view text, uint32_t level) override;
};

}  // namespace kv
