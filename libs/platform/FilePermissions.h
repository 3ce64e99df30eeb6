#pragma once
#include <string>

namespace kv {

// Makes a file executable by whoever may read it (a downloaded program): each of
// owner, group and others that has the read permission gets the execute
// permission too; nothing else changes, and a file already so is not touched.
// A symbolic link counts as what it points to. Some file systems fix every
// file's mode themselves and refuse the change (vfat, exFAT): a file this
// process may run all the same is fine as it is. 0, or the errno of the
// failure (of the refused change when the file stays out of reach).
int AllowExecuteWhereReadable(const std::string& path);

// True when the open file's mode lets this process run it: the execute bit
// of its owner, group or others, whichever this process's user and groups
// fall under (any of them for the superuser).
bool ExecutableByCaller(int descriptor);

}  // namespace kv
