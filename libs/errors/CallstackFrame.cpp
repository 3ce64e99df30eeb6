/*
 * Renders one frame as one line of text and leaves out each part that is unknown.
 */
#include "libs/errors/CallstackFrame.h"

#include <cinttypes>
#include <cstdio>

namespace kv {

void CallstackFrame::Format(std::string& out) const {
    char text[32];
    // Twelve hex digits, zero-padded: 0x1A2B shows as 000000001A2B.
    std::snprintf(text, sizeof text, "%012" PRIX64, address);
    out += text;
    if (file[0] != '\0') {
        out += ", ";
        out += file;
        if (line != 0) {
            std::snprintf(text, sizeof text, "(%" PRIu32 ")", line);
            out += text;
        }
    }
    if (name[0] != '\0') {
        out += ": ";
        out += name;
    }
    // The offset is shown only when the start lies below the address; address 0x1050 with start
    // 0x1000 adds " + 80".
    if (symbolStart != 0 && symbolStart < address) {
        std::snprintf(text, sizeof text, " + %d", static_cast<int32_t>(static_cast<uint32_t>(address - symbolStart)));
        out += text;
    }
}

}  // namespace kv
