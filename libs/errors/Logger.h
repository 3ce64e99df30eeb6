#pragma once
#include "libs/errors/LogSink.h"

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

// The process's logger: a line prefix naming the calling thread and a list of
// sinks, which starts with one `ConsoleLogSink`.
class Logger {
public:
    using PrefixCallback = void (*)(std::string& out);

    // Made on the first call (safe from any thread); lives until exit.
    static Logger& Instance();

    void AddSink(std::shared_ptr<LogSink> sink);
    // Writes prefix, a blank and text to every sink.
    void Log(uint32_t level, std::string_view text);

    PrefixCallback prefixCallback;

private:
    Logger();

    std::vector<std::shared_ptr<LogSink>> sinks;
    std::mutex sinksMutex;
};

}  // namespace kv
