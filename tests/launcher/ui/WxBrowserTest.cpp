// Which addresses reach the player's browser: only http and https, handed to the UI
// thread when asked from another one.
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "support/fakes/QueuedUiThread.h"
#include "launcher/ui/WxBrowser.h"

namespace kv {

namespace {

TEST(WxBrowser, OnlyWebAddressesArePostedToTheUiThread) {
    const struct {
        const char* url;
        bool opened;
    } cases[] = {
        {"https://drivers.example/1?a=1&b=2", true},
        {"http://kelvane.invalid/terms", true},
        {"ftp://kelvane.invalid/privacy", false},
        {"file:///etc/passwd", false},
        {"javascript:x", false},
        {"", false},
    };
    for (const auto& c : cases) {
        QueuedUiThread ui;  // never the calling thread, and nothing posted runs
        ui.noThreadIsCurrent = true;
        WxBrowser browser(ui);
        browser.Open(c.url);
        EXPECT_EQ(ui.Pending(), c.opened ? 1u : 0u) << c.url;
    }
}

// A flood of link requests starts one browser: a request while a start is on
// its way, or shortly after one, is dropped, and the requests cost the window
// next to nothing.
TEST(WxBrowser, AFloodOfRequestsStartsOneBrowser) {
    QueuedUiThread ui;  // never the calling thread: requests are posted
    ui.noThreadIsCurrent = true;
    int started = 0;
    WxBrowser browser(ui, [&](const std::string&) { ++started; });
    const auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < 500; ++i)
        browser.Open("https://kelvane.invalid/terms");
    ASSERT_EQ(ui.Pending(), 1u) << "one start on its way";
    ui.RunPending();
    for (int i = 0; i < 500; ++i)  // right after the start
        browser.Open("https://kelvane.invalid/privacy");
    ui.RunPending();
    EXPECT_EQ(started, 1);
    EXPECT_EQ(browser.Dropped(), 999u);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(2));
}

}  // namespace

}  // namespace kv
