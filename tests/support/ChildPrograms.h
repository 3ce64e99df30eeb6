#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace kv {

// The children of the process (started by any of its threads) that run the
// named program and have not been reaped yet. The kernel keeps the first 15
// bytes of a program's name, so a longer name matches by that much.
std::vector<pid_t> ChildrenRunning(pid_t parent, const std::string& program);

}  // namespace kv
