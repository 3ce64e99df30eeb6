#pragma once

namespace kv {

// How deep the UI thread is nested in the desktop toolkit's loops: the number
// of event dispatches under way on the calling thread (GLib's main-loop
// depth). 1 inside a handler that the outermost loop runs, 2 or more inside a
// loop that such a handler runs itself (a modal dialog, a chooser, a box), 0
// outside any loop or when no toolkit is loaded in the process.
int ToolkitLoopDepth();

}  // namespace kv
