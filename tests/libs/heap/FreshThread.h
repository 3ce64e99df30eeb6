#pragma once
#include <functional>

namespace kv {

// Runs body on a new thread and waits for it: the thread starts without pools
// of its own and ends, with its pools, before this returns.
void OnFreshThread(const std::function<void()>& body);

}  // namespace kv
