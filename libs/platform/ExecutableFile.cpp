/*
 * Finds the running program's file by reading the /proc/self/exe link, takes its folder by cutting
 * at the last slash, and resolves arbitrary paths with realpath.
 */
#include "libs/platform/ExecutableFile.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

namespace kv {

std::string ExecutablePath() {
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
    // A full buffer may be a cut path.
    if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer)
        return {};
    return std::string(buffer, static_cast<size_t>(length));
}

std::string ExecutableFolder() {
    const std::string path = ExecutablePath();
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    // For "/prog" the slash is at 0, so the folder is "/" rather than an empty string.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string ResolvedPath(const std::string& path) {
    // With a null buffer, realpath allocates the result, which is freed once it has been copied.
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
        return {};
    std::string text(resolved);
    std::free(resolved);
    return text;
}

}  // namespace kv
