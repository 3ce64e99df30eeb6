// Without a toolkit that opened a screen there is no resolution for text: the
// caller keeps the font system's own. (With one, the skin font's GUI test
// reads it.)
#include <gtest/gtest.h>

#include "libs/platform/ScreenTextDpi.h"

namespace kv {
namespace {

TEST(ScreenTextDpi, NoneWithoutAScreen) {
    EXPECT_EQ(ScreenTextDpi(), 0);
}

}  // namespace
}  // namespace kv
