/*
 * Keeps each thread's crash-report name in a fixed thread_local buffer that needs no construction,
 * and reads the thread id from the platform on demand.
 */
#include "libs/errors/CrashThreadIdentity.h"

#include <cstring>

#include "libs/platform/CurrentThread.h"

namespace kv {

namespace {
constexpr size_t kNameCapacity = 256;
thread_local constinit char threadName[kNameCapacity] = {};
}  // namespace

void SetCrashThreadName(const char* name) {
    if (name == nullptr)
        name = "";
    // strnlen stops at 255 characters so the terminating zero always fits; longer names are cut
    // there.
    const size_t length = strnlen(name, kNameCapacity - 1);
    std::memcpy(threadName, name, length);
    threadName[length] = '\0';
}

const char* CrashThreadName() {
    return threadName;
}

uint64_t CrashThreadId() {
    return SystemThreadId();
}

}  // namespace kv
