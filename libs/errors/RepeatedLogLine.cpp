/*
 * Counts every event and writes it to standard error only on its turn.
 */
#include "libs/errors/RepeatedLogLine.h"

#include <cinttypes>
#include <cstdio>

namespace kv {

void RepeatedLogLine::Write(std::string_view text) {
    ++count;
    const int size = static_cast<int>(text.size());
    // Events 1 to 8 are written. After that, only multiples of 1000 are written, so the 1000th
    // reads "(1000 times so far)" and events 9 to 999 stay silent.
    if (count <= kWrittenOneByOne)
        std::fprintf(stderr, "kelvane-launcher: %.*s\n", size, text.data());
    else if (count % kWriteEvery == 0)
        std::fprintf(stderr, "kelvane-launcher: %.*s (%" PRIu64 " times so far)\n", size, text.data(), count);
}

}  // namespace kv
