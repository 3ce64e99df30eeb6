#include "libs/text/EmptyString.h"

#include <gtest/gtest.h>

namespace kv {

namespace {
// A static object of another unit that hands out the shared empty string while
// it is constructed: it must already be usable then.
struct EarlyUser {
    EarlyUser() : seen(EmptyString.c_str()), length(EmptyString.size()) {}
    const char* seen;
    size_t length;
};
EarlyUser earlyUser;
}  // namespace

TEST(EmptyStringTest, IsEmptyAndReadyForStaticObjects) {
    EXPECT_TRUE(EmptyString.empty());
    ASSERT_NE(earlyUser.seen, nullptr);
    EXPECT_EQ(earlyUser.seen[0], '\0');
    EXPECT_EQ(earlyUser.length, 0u);
}

}  // namespace kv
