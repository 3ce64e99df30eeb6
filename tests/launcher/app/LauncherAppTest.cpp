#include "launcher/app/LauncherApp.h"

#include <gtest/gtest.h>

namespace kv {

namespace {

TEST(LauncherApp, ConfigNameFollowsTheInstanceSlot) {
    EXPECT_EQ(LauncherApp::ConfigName(-1), "Kelvane");
    EXPECT_EQ(LauncherApp::ConfigName(0), "Kelvane");
    EXPECT_EQ(LauncherApp::ConfigName(3), "Kelvane-3");
    EXPECT_EQ(LauncherApp::ConfigName(15), "Kelvane-15");
}

}  // namespace

}  // namespace kv
