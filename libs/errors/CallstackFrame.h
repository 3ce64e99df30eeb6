#pragma once
#include <cstdint>
#include <string>

namespace kv {

// One resolved frame of a call stack.
struct CallstackFrame {
    uint64_t address = 0;      // once resolved, relative to its module's load address
    char name[512] = {};       // the function; empty when unknown
    char file[256] = {};       // source file, else the module's file name, else "?"
    uint32_t line = 0;         // 0 when there is none
    uint64_t symbolStart = 0;  // the function's start, relative like address; 0 when unknown

    bool Unresolved() const { return symbolStart == 0 || name[0] == '\0'; }
    // Appends the frame's line of a call-stack text: "%012llX", then ", file"
    // and "(line)", then ": name", then " + offset" into the function.
    void Format(std::string& out) const;
};

}  // namespace kv
