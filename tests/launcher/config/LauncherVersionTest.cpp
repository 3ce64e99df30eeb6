/*
 * Tables IsNewerLauncher over version and sub-version pairs. Only pairs above 224/1 are newer, and
 * a higher version wins whatever its sub-version. Negative versions and INT32_MIN never count as
 * newer.
 */
#include "launcher/config/LauncherVersion.h"

#include <gtest/gtest.h>

namespace kv {

namespace {

TEST(IsNewerLauncher, OffersOnlyAboveTheOwnVersion) {
    const struct {
        int32_t version, subVersion;
        bool newer;
    } cases[] = {
        {224, 2, true}, {225, 0, true},  {300, -5, true}, {224, 1, false},      {223, 9, false},
        {0, 0, false},  {224, 0, false}, {-1, 99, false}, {INT32_MAX, 0, true}, {INT32_MIN, INT32_MAX, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsNewerLauncher(c.version, c.subVersion), c.newer) << c.version << "/" << c.subVersion;
}

}  // namespace

}  // namespace kv
