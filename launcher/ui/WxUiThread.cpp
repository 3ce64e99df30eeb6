/*
 * Runs posted calls through the application's deferred calls, and takes the main thread as the UI
 * thread.
 */
#include "launcher/ui/WxUiThread.h"

#include <wx/app.h>

#include "libs/threads/ThreadRecord.h"

namespace kv {

void WxUiThread::Post(std::function<void()> call) {
    // With no application object, the call is dropped.
    if (wxTheApp)
        wxTheApp->CallAfter(call);
}

bool WxUiThread::IsCurrent() const {
    return IsMainThread();
}

}  // namespace kv
