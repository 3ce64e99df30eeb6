#pragma once
#include "libs/errors/ErrorHandler.h"

namespace kv {

class Logger;

// The application's error handler: a fatal error becomes an `ErrorReport`
// with the call stack, handed to the crash-report hook when one is set. Made
// current while it lives; the handler current before comes back after it.
class AppErrorHandler final : public ErrorHandler {
public:
    explicit AppErrorHandler(Logger& logger);
    ~AppErrorHandler();
    AppErrorHandler(const AppErrorHandler&) = delete;
    AppErrorHandler& operator=(const AppErrorHandler&) = delete;

    // Builds the assertion text with its call stack and drops it.
    void OnAssert(const char* expression, const char* file, int32_t line, std::string_view message) override;
    // Without a hook: nothing. With one: "path(line) expression - message"
    // ("Fatal error occured!" for an empty message) and the caller's stack go
    // to the hook, then the crash handling is removed. Allocates nothing before
    // the hook runs: it also reports a failed allocation.
    void OnFatal(const char* expression, const char* file, int32_t line, int32_t framesToSkip,
                 std::string_view message) override;
    // Stops in an attached debugger; nothing without one.
    void Break(const char* expression, const char* file, int32_t line, std::string_view message) override;

    Logger* logger;          // the application's logger; kept, not used here
    ErrorHandler* previous;  // current before this one
};

}  // namespace kv
