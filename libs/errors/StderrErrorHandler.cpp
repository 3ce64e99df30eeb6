/*
 * Implements the default error handler, which writes reports to standard error through stdio
 * without allocating.
 */
#include "libs/errors/StderrErrorHandler.h"

#include <cinttypes>
#include <cstdio>

namespace kv {

// constinit makes both the instance and the CurrentErrorHandler pointer valid at load time, before
// any dynamic initialisation.
constinit StderrErrorHandler StderrErrorHandler::instance;
constinit std::atomic<ErrorHandler*> CurrentErrorHandler{&StderrErrorHandler::instance};

namespace {
// Writes the report's lines while holding the stream, so reports of two
// threads do not interleave.
void WriteReport(const char* heading, const char* expression, const char* file, int32_t line,
                 std::string_view message) {
    flockfile(stderr);
    std::fputs(heading, stderr);
    // An empty message adds no line, so the heading runs straight into the "file(line)" line.
    if (!message.empty()) {
        std::fwrite(message.data(), 1, message.size(), stderr);
        std::fputc('\n', stderr);
    }
    // A null expression drops the ": expression" part, leaving "file(line)".
    if (expression)
        std::fprintf(stderr, "%s(%" PRId32 "): %s\n", file, line, expression);
    else
        std::fprintf(stderr, "%s(%" PRId32 ")\n", file, line);
    std::fflush(stderr);
    funlockfile(stderr);
}
}  // namespace

void StderrErrorHandler::OnAssert(const char* expression, const char* file, int32_t line, std::string_view message) {
    WriteReport("", expression, file, line, message);
}

void StderrErrorHandler::OnFatal(const char* expression, const char* file, int32_t line, int32_t,
                                 std::string_view message) {
    // The heading has no line feed, so it is followed on the same line by the message, or by the
    // "file(line)" line when the message is empty.
    WriteReport("** FATAL ERROR **", expression, file, line, message);
}

void StderrErrorHandler::Break(const char* expression, const char* file, int32_t line, std::string_view message) {
    OnAssert(expression, file, line, message);
}

}  // namespace kv
