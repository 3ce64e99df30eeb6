/*
 * Keeps entries under one mutex and wakes waiters through a condition variable. WaitUntil watches
 * the change counter rather than the entry count, so a Clear between two checks cannot hide a new
 * entry.
 */
#include "support/fakes/CallLog.h"

#include <algorithm>

namespace kv {

void CallLog::Record(std::string entry) {
    {
        std::lock_guard lock(mutex);
        entries.push_back(std::move(entry));
        ++changes;
    }
    // Notified after the lock is released, so woken waiters do not block on it at once.
    recorded.notify_all();
}

int CallLog::Count(const std::string& entry) const {
    std::lock_guard lock(mutex);
    return static_cast<int>(std::count(entries.begin(), entries.end(), entry));
}

std::vector<std::string> CallLog::Entries() const {
    std::lock_guard lock(mutex);
    return entries;
}

void CallLog::Clear() {
    std::lock_guard lock(mutex);
    // changes is left as it is, so waiters still wake only on new records.
    entries.clear();
}

bool CallLog::WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        uint64_t seen = 0;
        {
            std::lock_guard lock(mutex);
            // Read before done() runs, so an entry recorded while done() runs still ends the next
            // wait at once.
            seen = changes;
        }
        if (done())
            return true;
        std::unique_lock lock(mutex);
        if (!recorded.wait_until(lock, end, [&] { return changes != seen; })) {
            lock.unlock();
            // On timeout done() gets one last check, so a condition met at the deadline still
            // counts.
            return done();
        }
    }
}

}  // namespace kv
