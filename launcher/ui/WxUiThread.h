#pragma once
#include "launcher/services/UiThread.h"

namespace kv {

// The UI library's main loop as the UI thread: calls are queued as the
// application's deferred calls and run in the order they were posted. A call
// posted while there is no application object is dropped.
class WxUiThread : public UiThread {
public:
    void Post(std::function<void()> call) override;
    bool IsCurrent() const override;
};

}  // namespace kv
