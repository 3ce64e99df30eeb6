#pragma once
#include <string>

namespace kv {

// The two standard folders the launcher keeps its data in, after the XDG base
// directory rules: the data home (in place of the machine's common
// application-data folder) and the config home (in place of the user's local
// application-data folder).
enum class SystemFolder {
    CommonAppData,  // ${XDG_DATA_HOME:-~/.local/share}
    LocalAppData,   // ${XDG_CONFIG_HOME:-~/.config}
};

// The folder's path without a trailing "/"; empty when neither the XDG
// variable (which counts only when it is an absolute path) nor a home folder
// is known.
std::string GetSystemFolder(SystemFolder folder);

}  // namespace kv
