#include "tools/standin-server/RequestLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kv {

RequestLog::~RequestLog() {
    if (descriptor >= 0)
        close(descriptor);
}

bool RequestLog::Open(const std::string& path, std::string& error) {
    descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        error = "cannot open the log " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

void RequestLog::Add(const std::string& method, const std::string& target, const std::string& status) {
    std::string line = method + " " + target + " " + status + "\n";
    // Control characters of the target would break the one-line format.
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        if (static_cast<unsigned char>(line[i]) < 0x20)
            line[i] = '?';
    }
    std::lock_guard<std::mutex> lock(mutex);
    if (descriptor >= 0 && write(descriptor, line.data(), line.size()) < 0)
        return;  // a log that cannot be written is not worth stopping the server for
}

}  // namespace kv
