#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "launcher/clientfiles/ClientDownloads.h"
#include "launcher/services/ClientFileDownloads.h"

namespace kv {

class PreferencesView;

// The client files of the launch, as the launch task starts and watches them:
// what the jobs need of the launcher (folders, Steam, texts) is gathered here,
// so the task hands over only the count and the binary type.
class LaunchClientFiles : public ClientFileDownloads {
public:
    struct Environment {
        std::string launcherFolder;  // the cache base joined with "launcher"
        bool startedBySteam = false;
    };

    // texts gives the install folder's error message in the player's language.
    LaunchClientFiles(const ConfigView& config, const PreferencesView& texts, FatalErrorSink& fatalErrors,
                      Environment environment);
    ~LaunchClientFiles() override;
    LaunchClientFiles(const LaunchClientFiles&) = delete;
    LaunchClientFiles& operator=(const LaunchClientFiles&) = delete;

    std::optional<std::string> Start(uint32_t binaryCount, int32_t binaryType, std::function<void()> onReady) override;
    bool AllEnded() const override;
    void Progress(uint64_t& done, uint64_t& total) const override;
    void RequestStop() override;

    // Stops the jobs, joins their threads and frees them with their transfers
    // (the launcher's end), once the launch thread has been joined.
    void Stop();

private:
    const ConfigView& config;
    const PreferencesView& texts;
    FatalErrorSink& fatalErrors;
    const Environment environment;
    // Made by Start on the launch thread, which alone reads it until Stop.
    std::unique_ptr<ClientDownloads> downloads;
};

}  // namespace kv
