/*
 * Gets the kernel thread id from gettid and names the calling thread with pthread_setname_np.
 */
#include "libs/platform/CurrentThread.h"

#include <pthread.h>
#include <unistd.h>

namespace kv {

uint64_t SystemThreadId() {
    return static_cast<uint64_t>(gettid());
}

bool SetSystemThreadName(const char* name) {
    return pthread_setname_np(pthread_self(), name) == 0;
}

}  // namespace kv
