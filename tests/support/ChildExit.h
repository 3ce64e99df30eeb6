#pragma once
#include <functional>

namespace kv {

// Runs body in a forked child and gives the status it exits with (-1 when
// the child did not exit normally). For what must run as another user.
int ExitStatusInChild(const std::function<int()>& body);

}  // namespace kv
