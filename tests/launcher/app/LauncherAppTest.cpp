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

TEST(LauncherApp, ExitCodesKeepTheirLow8BitsAsTheProcessStatus) {
    const std::pair<int32_t, int> cases[] = {
        {0, 0}, {3, 3}, {21, 21}, {255, 255}, {-1, 255}, {1337, 57}, {256, 0}, {static_cast<int32_t>(0xC0000005u), 5},
    };
    for (const auto& [code, status] : cases)
        EXPECT_EQ(LauncherApp::ProcessStatus(code), status) << code;
}

}  // namespace

}  // namespace kv
