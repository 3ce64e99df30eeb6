/*
 * Writes log lines to standard output, wrapping every level except the plain one in an ANSI colour
 * code and resetting the colour afterwards.
 */
#include "libs/errors/ConsoleLogSink.h"

#include <cstdio>

namespace kv {

namespace {
constexpr uint32_t kPlainLevel = 8;

const char* ColourOf(uint32_t level) {
    if (level == 1 || level == 2)
        return "\33[31m";
    if (level == 3 || level == 4)
        return "\33[33m";
    return "\33[32m";
}
}  // namespace

void ConsoleLogSink::Write(std::string_view text, uint32_t level) {
    // The stream lock spans the colour code, the text, the reset and the line feed, so concurrent
    // writers never split one another's lines.
    flockfile(stdout);
    bool coloured = level != kPlainLevel;
    if (coloured)
        std::fputs(ColourOf(level), stdout);
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (coloured)
        std::fputs("\33[39m", stdout);
    // The colour is reset before the line feed, so the next line starts uncoloured.
    std::fputc('\n', stdout);
    std::fflush(stdout);
    funlockfile(stdout);
}

}  // namespace kv
