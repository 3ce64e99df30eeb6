#pragma once
#include <mutex>
#include <string>

namespace kv {

// One line per request, "METHOD TARGET STATUS", appended whole so tests can
// read the file at any moment. Without a file nothing is written.
class RequestLog {
public:
    RequestLog() = default;
    ~RequestLog();
    RequestLog(const RequestLog&) = delete;
    RequestLog& operator=(const RequestLog&) = delete;

    bool Open(const std::string& path, std::string& error);
    void Add(const std::string& method, const std::string& target, const std::string& status);

private:
    std::mutex mutex;
    int descriptor = -1;
};

}  // namespace kv
