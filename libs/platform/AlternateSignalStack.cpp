#include "libs/platform/AlternateSignalStack.h"

#include <csignal>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace kv {

namespace {
size_t PageBytes() {
    const long page = sysconf(_SC_PAGESIZE);
    return page > 0 ? static_cast<size_t>(page) : 4096;
}

size_t SystemMinimum() {
    const long minimum = sysconf(_SC_MINSIGSTKSZ);
    return minimum > 0 ? static_cast<size_t>(minimum) : MINSIGSTKSZ;
}

size_t RoundUp(size_t bytes, size_t unit) {
    return (bytes + unit - 1) / unit * unit;
}
}  // namespace

static_assert(sizeof(stack_t) <= 32, "room for the previous stack");

AlternateSignalStack::AlternateSignalStack() {
    const size_t page = PageBytes();
    usableBytes = RoundUp(ReportBytes + SystemMinimum(), page);
    mappingBytes = usableBytes + page;
    void* memory = mmap(nullptr, mappingBytes, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (memory == MAP_FAILED) {
        mappingBytes = usableBytes = 0;
        return;
    }
    mapping = memory;
    // The lowest page is the guard: a handler that runs out of room faults
    // instead of writing over whatever lies below.
    mprotect(mapping, page, PROT_NONE);

    stack_t stack{};
    stack.ss_sp = static_cast<char*>(mapping) + page;
    stack.ss_size = usableBytes;
    stack_t old{};
    installed = sigaltstack(&stack, &old) == 0;
    if (installed) {
        hadPrevious = (old.ss_flags & SS_DISABLE) == 0;
        std::memcpy(previous, &old, sizeof old);
    }
}

AlternateSignalStack::~AlternateSignalStack() {
    if (installed) {
        stack_t now{};
        sigaltstack(nullptr, &now);
        // Only our own stack is taken away, and never while a handler runs on it.
        if (now.ss_sp == static_cast<char*>(mapping) + (mappingBytes - usableBytes) && !(now.ss_flags & SS_ONSTACK)) {
            stack_t old{};
            std::memcpy(&old, previous, sizeof old);
            stack_t none{};
            none.ss_flags = SS_DISABLE;
            sigaltstack(hadPrevious ? &old : &none, nullptr);
        } else {
            return;  // still in use: leave the memory to the process
        }
    }
    if (mapping)
        munmap(mapping, mappingBytes);
}

}  // namespace kv
