#pragma once
#include <atomic>

#include "launcher/services/RunningClient.h"
#include "support/fakes/Recording.h"

namespace kv {

// The game client's process as the client link sees it, from any thread:
// whether it runs is the test's to set; the kill timer's calls are logged as
// "Client.StartKillTimer", "Client.StopKillTimer" and
// "Client.RestartKillCountdown".
class RecordingRunningClient : public RunningClient, public Recording {
public:
    using Recording::Recording;
    bool Running() const override { return running; }
    void StartKillTimer() override { log.Record("Client.StartKillTimer"); }
    void StopKillTimer() override { log.Record("Client.StopKillTimer"); }
    void RestartKillCountdown() override { log.Record("Client.RestartKillCountdown"); }

    std::atomic<bool> running{false};
};

}  // namespace kv
