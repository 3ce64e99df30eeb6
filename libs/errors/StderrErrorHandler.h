#pragma once
#include "libs/errors/ErrorHandler.h"

namespace kv {

// The handler of the process before and after the application: writes the
// report to the standard error stream. It allocates nothing, as it reports
// failed allocations too.
class StderrErrorHandler final : public ErrorHandler {
public:
    // Writes the message (when not empty) and a line feed, then "file(line): expression"
    // or "file(line)" without an expression.
    void OnAssert(const char* expression, const char* file, int32_t line, std::string_view message) override;
    // "** FATAL ERROR **" without a line feed, then what OnAssert writes.
    void OnFatal(const char* expression, const char* file, int32_t line, int32_t framesToSkip,
                 std::string_view message) override;
    // Reports like OnAssert.
    void Break(const char* expression, const char* file, int32_t line, std::string_view message) override;

    // The one instance, ready before any constructor runs.
    static StderrErrorHandler instance;
};

}  // namespace kv
