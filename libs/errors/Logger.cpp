/*
 * Implements the process logger. Each line gets a thread prefix from prefixCallback and goes to
 * every sink under one mutex.
 */
#include "libs/errors/Logger.h"

#include "libs/errors/ConsoleLogSink.h"
#include "libs/errors/LogPrefix.h"

namespace kv {

// The prefix callback is set before the first sink is added, so the logger is complete as soon as
// Instance returns.
Logger::Logger() : prefixCallback(FormatLogPrefix) {
    AddSink(std::make_shared<ConsoleLogSink>());
}

Logger& Logger::Instance() {
    static Logger logger;
    return logger;
}

void Logger::AddSink(std::shared_ptr<LogSink> sink) {
    std::lock_guard lock(sinksMutex);
    sinks.push_back(std::move(sink));
}

void Logger::Log(uint32_t level, std::string_view text) {
    std::string line;
    // The prefix is formatted before the lock is taken, so slow identity lookups do not block
    // other threads.
    prefixCallback(line);
    line += ' ';
    line += text;
    // The mutex is held while every sink writes, so lines from different threads reach all sinks
    // in the same order. A sink's Write must not call Log on the same thread, because that would
    // lock this mutex again.
    std::lock_guard lock(sinksMutex);
    for (const auto& sink : sinks)
        sink->Write(line, level);
}

}  // namespace kv
