#include "launcher/app/LateLaunch.h"

#include "launcher/launch/LauncherTask.h"

namespace kv {

void LateLaunch::Bind(LauncherTask& bound) {
    task.Bind(bound);
}

void LateLaunch::Raise(FatalCode code, int32_t subCode, const std::string& message, const ErrorPair& pair,
                       const std::string& path) {
    task->Raise(code, subCode, message, pair, path);
}

LaunchState LateLaunch::State() const {
    return task->State();
}

bool LateLaunch::StopPending() const {
    return task->StopPending();
}

}  // namespace kv
