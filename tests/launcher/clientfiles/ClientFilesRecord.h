#pragma once
#include "launcher/clientfiles/ClientDownloads.h"
#include "launcher/config/ConfigDocument.h"
#include "launcher/services/FatalErrorSink.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kv {

struct FatalError {
    std::string messageKey;
    uint32_t code;
    int32_t subCode;
    ErrorPair pair;
    std::string path;
};

// The configuration the client-file jobs read, and what they report: their
// fatal errors and the report that every file is ready, for tests to read.
class ClientFilesRecord : public FatalErrorSink {
public:
    void Raise(const PendingError& error) override {
        std::lock_guard<std::mutex> lock(mutex);
        errors.push_back({error.messageKey, static_cast<uint32_t>(error.fatalCode), error.subCode, error.errorPair,
                          error.detailPath});
        changed.notify_all();
    }

    // Downloads that read this configuration and report here.
    std::unique_ptr<ClientDownloads> MakeDownloads() {
        return std::make_unique<ClientDownloads>(config.View(), *this, [this] { OnReady(); });
    }

    bool WaitForOutcome(std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, timeout, [this] { return readyCalls > 0 || !errors.empty(); });
    }

    std::vector<FatalError> Errors() {
        std::lock_guard<std::mutex> lock(mutex);
        return errors;
    }

    int ReadyCalls() {
        std::lock_guard<std::mutex> lock(mutex);
        return readyCalls;
    }

    ConfigDocument config;

private:
    void OnReady() {
        std::lock_guard<std::mutex> lock(mutex);
        ++readyCalls;
        changed.notify_all();
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<FatalError> errors;
    int readyCalls = 0;
};

}  // namespace kv
