#include "libs/platform/ToolkitGl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace kv {

namespace {

std::optional<std::string> GdkGl() {
    const char* value = std::getenv("GDK_GL");
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// The switch is GTK's for its start-up only: afterwards the environment is as
// it was, and a player's own setting is never touched.
TEST(ToolkitGlTest, SwitchHoldsOnlyBetweenTheTwoCalls) {
    struct Case {
        const char* name;
        std::optional<std::string> before;
        bool switchedOff;
        std::optional<std::string> during;
    };
    const Case cases[] = {
        {"unset", std::nullopt, true, "disable"},
        {"player's own", "always", false, "always"},
        {"empty", "", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.before)
            ASSERT_EQ(::setenv("GDK_GL", c.before->c_str(), 1), 0);
        else
            ASSERT_EQ(::unsetenv("GDK_GL"), 0);
        const bool switchedOff = SwitchOffToolkitGl();
        EXPECT_EQ(switchedOff, c.switchedOff);
        EXPECT_EQ(GdkGl(), c.during);
        RestoreToolkitGlSetting(switchedOff);
        EXPECT_EQ(GdkGl(), c.before);
    }
    ::unsetenv("GDK_GL");
}

}  // namespace

}  // namespace kv
