/*
 * Passes each call straight to the bound task; before Bind, Late's check aborts the process.
 */
#include "launcher/app/LateLaunch.h"

#include "launcher/launch/LauncherTask.h"

namespace kv {

void LateLaunch::Bind(LauncherTask& bound) {
    task.Bind(bound);
}

void LateLaunch::Raise(const PendingError& error) {
    task->Raise(error);
}

LaunchState LateLaunch::State() const {
    return task->State();
}

bool LateLaunch::StopPending() const {
    return task->StopPending();
}

}  // namespace kv
