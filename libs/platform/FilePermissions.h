#pragma once
#include <string>

namespace kv {

// Makes a file executable by whoever may read it (a downloaded program): each of
// owner, group and others that has the read permission gets the execute
// permission too; nothing else changes, and a file already so is not touched.
// A symbolic link counts as what it points to. 0, or the errno of the failure.
int AllowExecuteWhereReadable(const std::string& path);

}  // namespace kv
