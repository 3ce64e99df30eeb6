#include "libs/platform/CurrentProcess.h"

#include <cerrno>
#include <unistd.h>

namespace kv {

uint64_t CurrentProcessId() {
    return static_cast<uint64_t>(getpid());
}

std::string WorkingFolder() {
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

int SetWorkingFolder(const std::string& path) {
    return chdir(path.c_str()) == 0 ? 0 : errno;
}

bool StandardOutputIsTerminal() {
    return isatty(STDOUT_FILENO) == 1;
}

}  // namespace kv
