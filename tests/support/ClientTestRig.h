#pragma once
// The parts around a client link and process in a test: the shared fakes of
// the services, all logging into one CallLog so a test sees the order of calls
// across services, and the test's own thread as the UI thread, which runs
// posted calls when it pumps.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "launcher/client/ClientLink.h"
#include "launcher/client/ClientProcess.h"
#include "launcher/config/ConfigDocument.h"
#include "launcher/services/ClientPositionStore.h"
#include "launcher/services/RunningClient.h"
#include "launcher/settings/PreferencesStore.h"
#include "libs/threads/SteadyClock.h"
#include "support/TempDir.h"
#include "support/fakes/CallLog.h"
#include "support/fakes/MemoryPositions.h"
#include "support/fakes/QueuedUiThread.h"
#include "support/fakes/RecordingBrowser.h"
#include "support/fakes/RecordingDialogs.h"
#include "support/fakes/RecordingExit.h"
#include "support/fakes/RecordingFatalErrors.h"
#include "support/fakes/RecordingFileMoves.h"
#include "support/fakes/RecordingStatus.h"

namespace kv {

// The steady clock until a test stops it at a time of its choice.
class TestClock {
public:
    void StopAt(int64_t ms) { stopped = ms; }
    int64_t Now() const {
        const int64_t at = stopped;
        return at >= 0 ? at : SteadyMilliseconds();
    }

private:
    std::atomic<int64_t> stopped{-1};
};

// The parts around a client link and process in a test: the real
// configuration and preferences (in a folder of its own) and the shared fakes.
struct ClientTestRig {
    static constexpr const char* kDefaultCacheFolder = "/home/p/.local/share/Corvell/cache";
    static constexpr const char* kDefaultUserFolder = "/home/p/.config/Corvell/user";

    ClientTestRig() : folder(std::make_unique<TempDir>()), preferences(*folder / "preferences.cfg") {}
    // Preferences at another path, and no folder of the rig's own: a path in
    // no folder that can exist keeps them in memory alone, never written (for
    // fuzzing, where every file operation counts).
    explicit ClientTestRig(const std::string& preferencesPath) : preferences(preferencesPath) {}

    ClientLinkServices LinkServices(RunningClient& client, ClientPositionStore& positions) {
        return LinkServices(client, positions, fileMoves);
    }
    // The same with another follower of the client's file moves (the launcher's own).
    ClientLinkServices LinkServices(RunningClient& client, ClientPositionStore& positions, FileMoveEvents& moves) {
        return {.ui = ui,
                .config = config.View(),
                .preferences = preferences,
                .fatalErrors = fatalErrors,
                .window = window,
                .exit = exit,
                .dialogs = dialogs,
                .browser = browser,
                .fileMoves = moves,
                .positions = positions,
                .client = client,
                .defaultCacheFolder = kDefaultCacheFolder,
                .defaultUserFolder = kDefaultUserFolder,
                .startedBySteam = false,
                .now = [this] { return clock.Now(); }};
    }
    ClientProcessServices ProcessServices(const ClientLinkView& link, bool startedBySteam = false) {
        return {.ui = ui,
                .config = config.View(),
                .preferences = preferences,
                .window = window,
                .exit = exit,
                .dialogs = dialogs,
                .link = link,
                .startedBySteam = startedBySteam,
                .now = [this] { return clock.Now(); }};
    }

    // Runs UI calls until the entry is in the log.
    bool Logged(const std::string& entry, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        return ui.RunUntil([&] { return log.Count(entry) > 0; }, limit);
    }

    std::unique_ptr<TempDir> folder;  // holds the preferences file
    CallLog log;
    QueuedUiThread ui;
    ConfigDocument config;
    PreferencesStore preferences;
    RecordingFatalErrors fatalErrors{log};
    RecordingStatus window{log};
    RecordingExit exit{log};
    RecordingDialogs dialogs{log};
    RecordingBrowser browser{log};
    RecordingFileMoves fileMoves{log};
    TestClock clock;
};

// A launcher's client link named after an id, on a rig of its own, with the
// client process beside it; the link stops before the rest goes.
struct RiggedClientLink {
    explicit RiggedClientLink(uint64_t id) : link(rig.LinkServices(process, positions), id) {}
    ~RiggedClientLink() {
        link.Stop();
        process.FinishForExit(std::chrono::milliseconds(0));
        rig.ui.RunPending();
    }
    RiggedClientLink(const RiggedClientLink&) = delete;
    RiggedClientLink& operator=(const RiggedClientLink&) = delete;

    ClientTestRig rig;
    MemoryPositions positions;
    ClientLink link;
    ClientProcess process{rig.ProcessServices(link.View())};
};

}  // namespace kv
