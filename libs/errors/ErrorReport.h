#pragma once
#include "libs/errors/BackTrace.h"

#include <exception>
#include <string>

namespace kv {

// A hard failure of the process: a message and the back trace of the failing
// thread. Built without the heap (it may be built in a signal handler while
// the heap is broken); the text with the resolved call stack is built only
// when `what` is asked for.
class ErrorReport : public std::exception {
public:
    static constexpr size_t MessageCapacity = 1023;

    // The message formatted printf-style, the back trace copied.
    ErrorReport(const BackTrace& backTrace, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // The back trace of the thread a signal interrupted (context: the handler's
    // ucontext), or the caller's when context is null.
    [[gnu::noinline]] static ErrorReport FromContext(const void* context, const char* format, ...)
        __attribute__((format(printf, 2, 3)));
    ~ErrorReport() override;

    // The message alone when the back trace is empty; otherwise the message, a
    // line feed and the call-stack text, built on the first call and kept.
    const char* what() const noexcept override;

    const char* file = "unknown";
    char message[MessageCapacity + 1] = {};
    mutable std::string fullText;
    BackTrace backTrace;

private:
    ErrorReport() = default;
};

}  // namespace kv
