#pragma once

namespace kv {

// The runtime's start and end, above both the heap and the error layer, which
// it joins. InitRuntime is the program's first static initialiser (it runs from
// RuntimeStart.cpp, linked into every executable); it registers ShutdownRuntime
// as the first exit-time function, so that it runs last of ours. The allocation
// context itself needs no start: it is ready at load time and stays usable after
// ShutdownRuntime, since shared libraries construct before and destroy after our
// own static objects.
void InitRuntime();
void ShutdownRuntime();
bool RuntimeStarted();

// The process's crash handling (by default the crash-report unit's; the main
// thread gets its alternate signal stack beside it): install runs at once when
// the runtime has started (else when it starts), remove runs first in
// ShutdownRuntime. Either may be null.
using RuntimeHook = void (*)();
void SetCrashHandling(RuntimeHook install, RuntimeHook remove);

}  // namespace kv
