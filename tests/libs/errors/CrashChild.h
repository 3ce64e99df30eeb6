#pragma once
#include <functional>
#include <string>

namespace kv {

// How a child process that was meant to crash ended.
struct ChildEnd {
    bool ended = false;     // false: still running after the time-out (then killed)
    int signal = 0;         // the signal that ended it; 0 when it exited
    int exitCode = -1;      // when it exited
    std::string errorText;  // all it wrote to its standard error
};

// Runs body in a forked child with its standard error captured; the child
// exits with code 0 should body return. Waits at most timeoutMs.
ChildEnd RunCrashingChild(const std::function<void()>& body, int timeoutMs = 20000);

// The first line of a text.
std::string FirstLine(const std::string& text);

}  // namespace kv
