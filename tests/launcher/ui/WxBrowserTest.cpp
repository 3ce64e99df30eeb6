// Which addresses reach the player's browser: only http and https, handed to the UI
// thread when asked from another one.
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "launcher/services/UiThread.h"
#include "launcher/ui/WxBrowser.h"

namespace kv {

namespace {

// A UI thread that is never the calling one and keeps what is posted without running it.
class HeldUiThread : public UiThread {
public:
    void Post(std::function<void()> call) override { posted.push_back(std::move(call)); }
    bool IsCurrent() const override { return false; }
    std::vector<std::function<void()>> posted;
};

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
        HeldUiThread ui;
        WxBrowser browser(ui);
        browser.Open(c.url);
        EXPECT_EQ(ui.posted.size(), c.opened ? 1u : 0u) << c.url;
    }
}

}  // namespace

}  // namespace kv
