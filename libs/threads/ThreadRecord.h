#pragma once
#include <cstdint>
#include <map>
#include <utility>

namespace kv {

// Called with its argument when the thread that registered it ends.
using ThreadExitFunction = void (*)(uint64_t argument);

// What the runtime keeps for every thread, the main thread included. Each
// thread has exactly one, made on its first use and gone when the thread ends.
class ThreadRecord {
public:
    static constexpr unsigned NameCapacity = 255;

    ThreadRecord() = default;
    ~ThreadRecord();  // runs the exit callbacks in ascending key order
    ThreadRecord(const ThreadRecord&) = delete;
    ThreadRecord& operator=(const ThreadRecord&) = delete;

    // The record of the calling thread.
    static ThreadRecord& Current();

    uint64_t cachedThreadId = 0;             // the system's thread id; 0 until asked for
    char threadName[NameCapacity + 1] = {};  // empty until set
    std::map<uint64_t, std::pair<ThreadExitFunction, uint64_t>> threadExitCallbacks;
};

// The calling thread's system id, fetched once and then cached.
uint64_t CurrentThreadId();

// The id of the thread that ran the static initialisers: the UI thread.
extern const uint64_t MainThreadId;
bool IsMainThread();

// Replaces the calling thread's name (cut to 255 bytes, never inside a UTF-8
// character) and gives the system its first 15 bytes, so tools show it too.
void SetCurrentThreadName(const char* name);
// The calling thread's name; empty when none was set.
const char* CurrentThreadName();

// Registers a callback for the end of the calling thread. Refused (false) when
// the key is already taken, so one user cannot drop another's callback.
bool AddThreadExitCallback(uint64_t key, ThreadExitFunction function, uint64_t argument);

}  // namespace kv
