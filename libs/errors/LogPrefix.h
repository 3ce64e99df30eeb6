#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

// What the log prefix knows of the calling thread.
struct LogThreadIdentity {
    std::string name;  // empty when the thread has none
    uint64_t id = 0;   // the system's thread id
};
using LogThreadIdentitySource = LogThreadIdentity (*)();

// The thread services install their per-thread record here. Until then every
// thread counts as unnamed and is known by its system id.
void SetLogThreadIdentitySource(LogThreadIdentitySource source);

// Appends the calling thread's prefix: "[name]", or "[%04X]" of its id when it
// has no name.
void FormatLogPrefix(std::string& out);
// The same for a given name and id.
void AppendLogPrefix(std::string& out, std::string_view name, uint64_t id);

}  // namespace kv
