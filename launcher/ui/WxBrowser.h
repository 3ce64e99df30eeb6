#pragma once
#include "launcher/services/Browser.h"

namespace kv {

class UiThread;

// The player's default browser through the UI library, opened on the UI thread.
class WxBrowser : public Browser {
public:
    explicit WxBrowser(UiThread& ui);
    // Only http and https addresses are opened; anything else is ignored.
    void Open(const std::string& url) override;

private:
    UiThread& ui;
};

}  // namespace kv
