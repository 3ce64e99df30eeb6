// Which addresses reach the player's browser: only http and https, handed to the UI
// thread when asked from another one.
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

}  // namespace

}  // namespace kv
