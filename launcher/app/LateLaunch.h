#pragma once
#include "launcher/app/Late.h"
#include "launcher/services/FatalErrorSink.h"
#include "launcher/services/LaunchView.h"

namespace kv {

class LauncherTask;

// The launch task as the parts made before it are handed it: the fatal-error
// sink of the client link, the graphics check and the client files, and the
// launch as the options dialog sees it. The task needs those parts, so it is
// made after them and bound here once it exists.
class LateLaunch : public FatalErrorSink, public LaunchView {
public:
    void Bind(LauncherTask& task);

    void Raise(const PendingError& error) override;
    LaunchState State() const override;
    bool StopPending() const override;

private:
    Late<LauncherTask> task;
};

}  // namespace kv
