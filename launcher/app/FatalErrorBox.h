#pragma once
#include <functional>
#include <string>

#include "launcher/app/PendingErrorSlot.h"
#include "launcher/services/FatalErrorSink.h"
#include "launcher/services/UiThread.h"

class wxWindow;

namespace kv {

class AppExit;
class ConfigView;
class PreferencesView;

// Shows the launcher's fatal error: reported from any thread, it is shown once
// in a message box on the UI thread, after which the launcher ends with its
// code. A newer error reported before the box opens takes the older one's
// place; errors reported once it is open are dropped. The error shown is also
// told in one line on the standard error, the dropped ones are not: the line
// says why the launcher ends with its code.
class FatalErrorBox : public FatalErrorSink {
public:
    // Where the box's text is also written when the environment variable of
    // this name is set (tests read it; it changes nothing else).
    static constexpr const char* kTextFileVariable = "KV_TEST_FATAL_TEXT_FILE";

    // parent gives the window the box belongs to (none: the box stands alone).
    FatalErrorBox(UiThread& ui, const ConfigView& config, const PreferencesView& texts, AppExit& exit,
                  std::function<wxWindow*()> parent);

    void Raise(const PendingError& error) override;

private:
    void ShowRecorded();
    void Show(const PendingError& record);

    UiCalls calls;
    const ConfigView& config;
    const PreferencesView& texts;
    AppExit& exit;
    std::function<wxWindow*()> parent;
    PendingErrorSlot slot;
};

}  // namespace kv
