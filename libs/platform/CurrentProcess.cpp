/*
 * Thin wrappers over getpid, getcwd, chdir and isatty, plus StartArguments, which splits
 * /proc/self/cmdline at its NUL bytes; a file that cannot be opened yields no arguments.
 */
#include "libs/platform/CurrentProcess.h"

#include <fstream>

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

std::vector<std::string> StartArguments() {
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    std::vector<std::string> arguments;
    std::string argument;
    while (std::getline(file, argument, '\0'))
        arguments.push_back(argument);
    return arguments;
}

}  // namespace kv
