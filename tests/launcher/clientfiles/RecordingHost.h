/*
 * Records the calls that client-file jobs make back into their host, so a test can wait on them
 * and inspect them. Fatal errors and ready notices are stored under one mutex, and each one wakes
 * the condition variable. A test thread can therefore block in WaitForOutcome until either
 * arrives, then read copies through Errors and ReadyCalls. The config and stop members are public
 * so a test can set them.
 */
#pragma once
#include "launcher/clientfiles/ClientFileHost.h"
#include "launcher/launch/ConfigStore.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

struct FatalError {
    std::string messageKey;
    uint32_t code;
    int32_t subCode;
    ErrorPair pair;
    std::string path;
};

// The launch task's side of the client-file jobs, recorded for tests to read.
class RecordingHost : public ClientFileHost {
public:
    const ConfigStore& Config() const override { return config; }

    void RaiseFatalError(const std::string& messageKey, uint32_t code, int32_t subCode, const ErrorPair& pair,
                         const std::string& detailPath) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        errors.push_back({messageKey, code, subCode, pair, detailPath});
        changed.notify_all();
    }

    bool StopRequested() const override { return stop.load(); }

    void OnClientFilesReady() override
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++readyCalls;
        changed.notify_all();
    }

    // Returns false only when the timeout passes with no ready call and no error. The predicate
    // also catches outcomes that arrived before the wait began, and it ignores spurious wakeups.
    bool WaitForOutcome(std::chrono::milliseconds timeout = std::chrono::seconds(20))
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, timeout, [this] { return readyCalls > 0 || !errors.empty(); });
    }

    // Returns a copy taken under the lock, so the caller can read it while jobs keep appending.
    std::vector<FatalError> Errors()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return errors;
    }

    int ReadyCalls()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return readyCalls;
    }

    ConfigStore config;
    std::atomic<bool> stop{false};

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<FatalError> errors;
    int readyCalls = 0;
};

