#pragma once
#include <atomic>
#include <cstdint>
#include <string_view>

namespace kv {

// Receives the runtime's failed assertions and fatal errors. The current one is
// `CurrentErrorHandler`; it starts as the `StderrErrorHandler` and the
// application puts its own in place while it lives (restoring the previous one).
class ErrorHandler {
public:
    // A failed assertion. expression may be null.
    virtual void OnAssert(const char* expression, const char* file, int32_t line, std::string_view message) = 0;
    // A fatal error; the caller ends the process when this returns. framesToSkip
    // counts the caller's own frames for a call stack.
    virtual void OnFatal(const char* expression, const char* file, int32_t line, int32_t framesToSkip,
                         std::string_view message) = 0;
    // A request to stop in a debugger.
    virtual void Break(const char* expression, const char* file, int32_t line, std::string_view message) = 0;

protected:
    // Handlers are static objects or members, never deleted through this type.
    ~ErrorHandler() = default;
};

// Valid from load time: initialised to the `StderrErrorHandler` before any
// constructor runs. Replaced only while the process has one thread; read from
// any thread.
extern constinit std::atomic<ErrorHandler*> CurrentErrorHandler;

}  // namespace kv
