#include "libs/platform/FilePermissions.h"

#include <cerrno>
#include <sys/stat.h>

namespace kv {

int AllowExecuteWhereReadable(const std::string& path) {
    struct stat status;
    if (stat(path.c_str(), &status) != 0)
        return errno;
    const mode_t mode = status.st_mode & 07777;
    const mode_t wanted = mode | ((mode & 0444) >> 2);
    if (wanted != mode && chmod(path.c_str(), wanted) != 0)
        return errno;
    return 0;
}

}  // namespace kv
