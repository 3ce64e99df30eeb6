#pragma once
#include <functional>
#include <string>

namespace kv {

// Routes the UI library's assertions to a log line instead of its dialog, which
// would hang a launcher without a player in front of it (or a headless test run).
class AssertionLog {
public:
    // Installs the handler; every assertion is written to standard error, then passed
    // to the sink when one is given (tests make it fail the running test).
    static void Install(std::function<void(const std::string&)> sink = {});
    // The text of one assertion, as written to the log.
    static std::string Describe(const char* file, int line, const char* function, const char* condition,
                                const char* message);
};

}  // namespace kv
