#pragma once
#include <cstdint>

namespace kv {

// Dispatches every pending window message of the UI thread. The launcher
// installs it; the runtime itself knows no windows.
using MessagePump = void (*)();

// Installs (or, with nullptr, removes) the pump that SleepPumpingMessages runs
// on the main thread.
void SetMessagePump(MessagePump pump);

// On the main thread first runs the installed pump, then sleeps on a steady
// clock; 0 gives up the rest of the time slice. Other threads only sleep.
void SleepPumpingMessages(int32_t milliseconds);

}  // namespace kv
