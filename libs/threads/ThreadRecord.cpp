/*
 * Keeps one record per thread, made on the thread's first use and destroyed when it ends, that
 * caches the system thread id, holds a name and runs exit callbacks. Static initialisation also
 * makes the record's name the log identity and captures the main thread's id.
 */
#include "libs/threads/ThreadRecord.h"

#include <cstring>

#include "libs/errors/CrashThreadIdentity.h"
#include "libs/errors/LogPrefix.h"
#include "libs/platform/CurrentThread.h"
#include "libs/text/Utf8Sequence.h"

namespace kv {

namespace {

thread_local ThreadRecord record;

// Length of a C string cut to at most limit bytes without splitting a UTF-8 sequence.
size_t CutLength(const char* name, size_t limit) {
    // Reading up to limit + 1 bytes lets the cut see that a name is longer than the limit; for a
    // 15-byte limit, at most 16 bytes are read.
    return Utf8CutLength(std::string_view(name, strnlen(name, limit + 1)), limit);
}

LogThreadIdentity RecordIdentity() {
    return {record.threadName, CurrentThreadId()};
}

// Log lines name their thread from its record.
const bool logIdentityInstalled = (SetLogThreadIdentitySource(RecordIdentity), true);

}  // namespace

// Runs on the thread that runs the static initialisers, and so also fills that thread's cached id.
const uint64_t MainThreadId = CurrentThreadId();

ThreadRecord::~ThreadRecord() {
    // A std::map is walked in ascending key order, so the callback with the lowest key runs first.
    for (auto& [key, entry] : threadExitCallbacks) {
        entry.first(entry.second);
        entry.second = 0;
    }
    threadExitCallbacks.clear();
}

ThreadRecord& ThreadRecord::Current() {
    return record;
}

uint64_t CurrentThreadId() {
    if (record.cachedThreadId == 0)
        record.cachedThreadId = SystemThreadId();
    return record.cachedThreadId;
}

bool IsMainThread() {
    return CurrentThreadId() == MainThreadId;
}

void SetCurrentThreadName(const char* name) {
    if (name == nullptr || name == record.threadName)
        return;
    size_t length = CutLength(name, ThreadRecord::NameCapacity);
    // memmove, because name may point into threadName itself.
    std::memmove(record.threadName, name, length);
    record.threadName[length] = '\0';
    SetCrashThreadName(record.threadName);

    // The system keeps only a few bytes of a name.
    char systemName[kSystemThreadNameBytes + 1];
    size_t systemLength = CutLength(record.threadName, kSystemThreadNameBytes);
    std::memcpy(systemName, record.threadName, systemLength);
    systemName[systemLength] = '\0';
    SetSystemThreadName(systemName);
}

const char* CurrentThreadName() {
    return record.threadName;
}

bool AddThreadExitCallback(uint64_t key, ThreadExitFunction function, uint64_t argument) {
    if (function == nullptr)
        return false;
    // emplace leaves an existing key untouched, so a duplicate key returns false and keeps the
    // first callback.
    return record.threadExitCallbacks.emplace(key, std::make_pair(function, argument)).second;
}

}  // namespace kv
