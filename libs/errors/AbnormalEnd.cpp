/*
 * Widens the marker to a pointer-sized value for the crash signal.
 */
#include "libs/errors/AbnormalEnd.h"

#include "libs/platform/CrashSignal.h"

namespace kv {

void EndProcessAbnormally(uint32_t marker) {
    EndWithCrashSignal(static_cast<uintptr_t>(marker));
}

}  // namespace kv
