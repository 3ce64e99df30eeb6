/*
 * Runs body on a new std::thread and joins it before returning.
 */
#include "FreshThread.h"

#include <thread>

namespace kv {

void OnFreshThread(const std::function<void()>& body) {
    std::thread(body).join();
}

}  // namespace kv
