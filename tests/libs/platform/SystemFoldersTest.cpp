/*
 * Checks GetSystemFolder against the XDG base-directory rules. CommonAppData comes from
 * XDG_DATA_HOME or HOME plus /.local/share, and LocalAppData from XDG_CONFIG_HOME or HOME plus
 * /.config. Trailing slashes are dropped from every result but the root itself.
 */
#include "libs/platform/SystemFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace kv {

namespace {

struct FolderCase {
    const char* home;
    const char* dataHome;
    const char* configHome;
    const char* data;
    const char* config;
};

// For example, HOME "/home/p/" still gives "/home/p/.local/share", and HOME "/" gives
// "/.local/share" with no doubled slash. An empty XDG value falls back to HOME like an unset one.
const FolderCase kCases[] = {
    {"/home/p", nullptr, nullptr, "/home/p/.local/share", "/home/p/.config"},
    {"/home/p/", nullptr, nullptr, "/home/p/.local/share", "/home/p/.config"},
    {"/", nullptr, nullptr, "/.local/share", "/.config"},
    {"/home/p", "/", "/", "/", "/"},
    {"/home/p", "/xdg/data", "/xdg/config/", "/xdg/data", "/xdg/config"},
    {"/home/p", "", "", "/home/p/.local/share", "/home/p/.config"},
    // A relative XDG folder is invalid and ignored.
    {"/home/p", "rel/data", "./conf", "/home/p/.local/share", "/home/p/.config"},
};

void SetOrUnset(const char* name, const char* value) {
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

TEST(SystemFoldersTest, FollowsTheXdgRules) {
    for (const FolderCase& c : kCases) {
        SetOrUnset("HOME", c.home);
        SetOrUnset("XDG_DATA_HOME", c.dataHome);
        SetOrUnset("XDG_CONFIG_HOME", c.configHome);
        EXPECT_EQ(GetSystemFolder(SystemFolder::CommonAppData), c.data);
        EXPECT_EQ(GetSystemFolder(SystemFolder::LocalAppData), c.config);
    }
}

// With HOME unset the data folder still comes out absolute and ends in /.local/share, so the home
// is found without the variable.
TEST(SystemFoldersTest, WithoutHomeVariableTheAccountsHomeIsUsed) {
    unsetenv("HOME");
    unsetenv("XDG_DATA_HOME");
    std::string data = GetSystemFolder(SystemFolder::CommonAppData);
    ASSERT_FALSE(data.empty());
    EXPECT_EQ(data.front(), '/');
    EXPECT_TRUE(data.ends_with("/.local/share"));
}

}  // namespace

}  // namespace kv
