#pragma once

namespace kv {

// Kept by a static object of a shared library, made while it was loaded.
struct EarlyRecord {
    void* block;
    bool runtimeStartedBefore;
};
const EarlyRecord& EarlyUserRecord();

}  // namespace kv
