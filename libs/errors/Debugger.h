#pragma once

namespace kv {

// Whether a debugger (any tracer) is attached to the process.
bool DebuggerAttached();
// Stops in the attached debugger with a breakpoint trap; without a debugger it
// does nothing, since the trap would otherwise end the process.
void BreakIntoDebugger();

}  // namespace kv
