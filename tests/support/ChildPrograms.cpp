/*
 * Lists a process's unreaped children whose kernel command name is a prefix of the given program
 * name, read from /proc.
 */
#include "support/ChildPrograms.h"

#include <filesystem>
#include <fstream>

namespace kv {

std::vector<pid_t> ChildrenRunning(pid_t parent, const std::string& program) {
    std::vector<pid_t> found;
    const std::string tasks = "/proc/" + std::to_string(parent) + "/task";
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream children(task.path() / "children");
        // Each thread's children file holds the ids it started, separated by spaces; the loop ends
        // at end of file.
        for (pid_t child; children >> child;) {
            std::ifstream comm("/proc/" + std::to_string(child) + "/comm");
            std::string name;
            // comm holds at most 15 bytes, so the prefix test lets "kelvane-launcher" match comm
            // "kelvane-launche"; an empty name is skipped because it would match anything.
            if (std::getline(comm, name) && !name.empty() && program.rfind(name, 0) == 0)
                found.push_back(child);
        }
    }
    return found;
}

}  // namespace kv
