/*
 * Checks that breaking into a debugger simply returns when no debugger is attached.
 */
#include "libs/errors/Debugger.h"

#include <gtest/gtest.h>

namespace kv {

TEST(DebuggerTest, BreakWithoutADebuggerReturns) {
    if (DebuggerAttached())
        GTEST_SKIP() << "running under a debugger";
    BreakIntoDebugger();
    SUCCEED();
}

}  // namespace kv
