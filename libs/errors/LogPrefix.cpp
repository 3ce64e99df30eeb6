/*
 * Builds the "[name]" or "[hex id]" prefix of log lines. The thread's identity comes from a
 * replaceable function pointer that defaults to an unnamed thread known by its system id.
 */
#include "libs/errors/LogPrefix.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>

#include "libs/platform/CurrentThread.h"

namespace kv {

namespace {
LogThreadIdentity UnnamedThread() {
    return {"", SystemThreadId()};
}

// constinit makes the default source valid before any constructor, so logging during start-up
// works.
constinit std::atomic<LogThreadIdentitySource> identitySource{UnnamedThread};
}  // namespace

void SetLogThreadIdentitySource(LogThreadIdentitySource source) {
    // Passing null restores the default rather than storing a null pointer that FormatLogPrefix
    // would later call.
    identitySource.store(source ? source : UnnamedThread);
}

void FormatLogPrefix(std::string& out) {
    LogThreadIdentity thread = identitySource.load()();
    AppendLogPrefix(out, thread.name, thread.id);
}

void AppendLogPrefix(std::string& out, std::string_view name, uint64_t id) {
    out += '[';
    if (name.empty()) {
        char digits[24];
        // Pads to at least four hex digits, so id 26 gives "001A"; larger ids use as many digits
        // as they need, and 24 bytes hold all sixteen.
        std::snprintf(digits, sizeof digits, "%04" PRIX64, id);
        out += digits;
    } else {
        out += name;
    }
    out += ']';
}

}  // namespace kv
