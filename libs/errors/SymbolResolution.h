#pragma once
#include "libs/errors/BackTrace.h"
#include "libs/errors/CallstackFrame.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace kv {

// Resolved frames by the address they were resolved for, kept for the run, so
// a second report of the same code looks nothing up. Its lock also guards the
// symbol source; recursive, as resolving a trace resolves its frames.
struct SymbolCache {
    std::recursive_mutex mutex;
    std::unordered_map<uint64_t, CallstackFrame> frames;
};
SymbolCache& GetSymbolCache();

// Called with every call stack resolved, after it has been cut at main.
using CallstackListener = std::function<void(const std::vector<CallstackFrame>&)>;
std::vector<CallstackListener>& CallstackListeners();

// The frames of a back trace: from the cache, else resolved, simplified and
// cached; then cut at main. A zero entry gives a frame with address 0 alone.
// Should another thread hold the cache for long (it crashed while resolving),
// the frames keep their addresses alone.
void ResolveBackTrace(std::vector<CallstackFrame>& frames, const BackTrace& backTrace);

// One frame: the function, its start and the module-relative address from the
// symbols, the source file and line from the debug information (else the
// module's file name, else "?"). A return address is looked up one byte before
// it, so a call at the end of a function is not taken for the next function;
// an instruction that failed is looked up where it stands. Takes the cache's
// lock, which serialises every use of the symbols.
void ResolveFrame(uint64_t address, bool returnAddress, CallstackFrame& frame);

// Cuts the frames at the first one named "_main", "main", "WinMain" or
// "DllMain" (that frame and all outer ones go), then calls the listeners.
void TrimCallstackAtMain(std::vector<CallstackFrame>& frames);

}  // namespace kv
