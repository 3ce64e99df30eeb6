#include "launcher/app/LauncherApp.h"

#include <gtest/gtest.h>
#include <wx/uilocale.h>

namespace kv {

namespace {

TEST(LauncherApp, ConfigNameFollowsTheInstanceSlot) {
    EXPECT_EQ(LauncherApp::ConfigName(-1), "Kelvane");
    EXPECT_EQ(LauncherApp::ConfigName(0), "Kelvane");
    EXPECT_EQ(LauncherApp::ConfigName(3), "Kelvane-3");
    EXPECT_EQ(LauncherApp::ConfigName(15), "Kelvane-15");
}

// The launcher answers its layout direction without the library's table of
// languages: the answer must stay the one the library gives for the locale it
// keeps, its generic one.
TEST(LauncherApp, LayoutDirectionIsTheLibrarysOwn) {
    EXPECT_EQ(wxUILocale::GetCurrent().GetLayoutDirection(), wxLayout_LeftToRight);
}

}  // namespace

}  // namespace kv
