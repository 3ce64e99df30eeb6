#include "libs/heap/HeapFault.h"

#include "libs/errors/AbnormalEnd.h"
#include "libs/errors/ErrorHandler.h"

#include <cstdio>

namespace kv {

// Messages are formatted on the stack: the heap may be what failed.

void EndOutOfMemory(uint64_t size, uint64_t alignment) {
    char message[1024];
    std::snprintf(message, sizeof message, "Failed to allocate %llu bytes with alignment %llu",
                  static_cast<unsigned long long>(size), static_cast<unsigned long long>(alignment));
    CurrentErrorHandler.load()->OnFatal("pMem", "libs/heap/NewCustom", 105, 0, message);
    EndProcessAbnormally(kOutOfMemoryMarker);
}

void EndPoolMisuse(const char* message, const void* address) {
    char text[1024];
    std::snprintf(text, sizeof text, "%s (%p)", message, address);
    CurrentErrorHandler.load()->OnFatal("pool", "libs/heap/BlockPool", 0, 0, text);
    EndProcessAbnormally(kPoolMisuseMarker);
}

}  // namespace kv
