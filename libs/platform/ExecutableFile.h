#pragma once
#include <string>

namespace kv {

// The running program's own file, as the kernel knows it (links resolved),
// whatever the working folder or argv[0] say; empty when it cannot be told.
std::string ExecutablePath();
// The folder of ExecutablePath(); empty when it cannot be told.
std::string ExecutableFolder();

// The path with every symbolic link in it resolved; empty when a part of it is
// missing or cannot be read.
std::string ResolvedPath(const std::string& path);

}  // namespace kv
