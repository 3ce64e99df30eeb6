/*
 * Builds the plain-text block that frames a resolved call stack in crash reports. AppendCallstack
 * writes a header naming the crashing thread and the main function's offset in the module, then
 * one "| " line per frame, then a closing line. The header and the closing line are both 79
 * characters wide. The header's fields come from the per-thread crash identity and from
 * MainFunctionAddress, which is zero until something stores an address into it.
 */
#include "libs/errors/CallstackText.h"

#include <cinttypes>
#include <cstdio>

#include "libs/errors/CrashThreadIdentity.h"
#include "libs/platform/SymbolLookup.h"

namespace kv {

// constinit makes it zero before any constructor runs, so a crash during start-up still reads a
// defined value.
constinit std::atomic<uint64_t> MainFunctionAddress{0};

namespace {
constexpr size_t kLineWidth = 79;

// Gives the offset of main within the program image rather than its absolute address; for example,
// main at 0x401A30 with a base of 0x400000 shows as 401A30 - 400000 = 1A30.
uint64_t MainFunctionOffset() {
    const uint64_t main = MainFunctionAddress.load();
    // Unset, it would show as the module's address taken from zero.
    return main == 0 ? 0 : main - SymbolLookup::ProgramBase();
}
}  // namespace

void AppendCallstackHeader(std::string& out) {
    char header[256];
    int length = std::snprintf(header, sizeof header,
                               ",-- callstack (Thread: %" PRIu64 " %s) (Main function: %" PRIX64 ") --",
                               CrashThreadId(), CrashThreadName(), MainFunctionOffset());
    // snprintf returns the length it would have written, so a header longer than the buffer is
    // clamped to 255 bytes and an encoding error gives an empty line.
    std::string line(header, static_cast<size_t>(length < 0 ? 0 : std::min<int>(length, sizeof header - 1)));
    // Only shorter headers are padded; a header of 79 characters or more is kept as it is, without
    // the dashes.
    if (line.size() < kLineWidth)
        line.append(kLineWidth - line.size(), '-');
    out += line;
    out += '\n';
}

void AppendCallstackFooter(std::string& out) {
    out += '`';
    // One backtick and 78 dashes, so the closing line matches the header's 79-character width.
    out.append(kLineWidth - 1, '-');
}

void AppendCallstack(std::string& out, const std::vector<CallstackFrame>& frames) {
    AppendCallstackHeader(out);
    for (const CallstackFrame& frame : frames) {
        out += "| ";
        frame.Format(out);
        out += '\n';
    }
    AppendCallstackFooter(out);
}

}  // namespace kv
