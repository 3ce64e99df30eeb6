// Feeds client messages to ClientLink's protocol as the UI thread handles them: the input
// is a run of frames (16-bit little-endian length, then the payload), the first
// answered as the handshake.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "launcher/client/ClientFileMoves.h"
#include "launcher/client/ClientLink.h"
#include "launcher/client/ClientMessages.h"
#include "launcher/client/ClientProcess.h"
#include "launcher/config/ConfigDocument.h"
#include "launcher/services/Browser.h"
#include "launcher/services/ClientPositionStore.h"
#include "launcher/services/FatalErrorSink.h"
#include "launcher/services/FileMoveProgress.h"
#include "launcher/services/LauncherExit.h"
#include "launcher/services/LauncherStatus.h"
#include "launcher/services/PlayerDialogs.h"
#include "launcher/services/UiThread.h"
#include "launcher/settings/PreferencesStore.h"

namespace kv {

namespace {

// The fuzzing thread is the UI thread; posted calls wait until RunAll.
class QueuedUi : public UiThread {
public:
    void Post(std::function<void()> call) override { queue.push_back(std::move(call)); }
    bool IsCurrent() const override { return true; }
    void RunAll() {
        while (!queue.empty()) {
            auto call = std::move(queue.front());
            queue.pop_front();
            call();
        }
    }

private:
    std::deque<std::function<void()>> queue;
};

// Services that take what they are asked and do nothing with it.
class QuietFatalErrors : public FatalErrorSink {
public:
    void Raise(const PendingError&) override {}
};

class QuietWindow : public LauncherStatus {
public:
    bool WindowExists() const override { return true; }
    void SetStatusText(const std::string&) override {}
    void SetStatusKey(const std::string&) override {}
    void SetProgress(int64_t, int64_t) override {}
    void Show(bool) override {}
    void Close() override {}
};

class QuietExit : public LauncherExit {
public:
    void Exit() override {}
    void SetExitCode(int32_t) override {}
};

class QuietDialogs : public PlayerDialogs {
public:
    void ShowError(const std::string&) override {}
    void ShowInfo(const std::string&) override {}
    void ShowGraphicsPrompt(bool) override {}
    void ShowOptions() override {}
    void ShowConfirmQuit() override {}
    bool ShowUpdate() override { return false; }
    void SetAnchor(int, int) override {}
};

class QuietProgress : public FileMoveProgress {
public:
    void Show(uint32_t, uint32_t) override {}
    void Close() override {}
};

class QuietBrowser : public Browser {
public:
    void Open(const std::string&) override {}
};

// The stored record, or without one the record of the older launcher's values.
class MemoryPositions : public ClientPositionStore {
public:
    std::vector<uint8_t> Load() override {
        return record.empty() ? ClientMessages::LegacyPositionRecord(3, 3, 3, 3, 3, 3, 3) : record;
    }
    void Store(const std::vector<uint8_t>& stored) override { record = stored; }

private:
    std::vector<uint8_t> record;
};

class FuzzLink : public ClientLink {
public:
    using ClientLink::ClientLink;
    void Connect() { OnConnected(); }
};

// A link and everything around it, fresh for each input.
struct Parts {
    Parts() {
        config.Parse("title=Kelvane\ntermsurl=https://example.com/terms\n"
                     "msg=zel_cannot_move_file_to_file=%s %n %d %s %x %%\n"
                     "msg=zel_cannot_move_file=%s %n %d %%\n");
        preferences.Set("confirm_quit", "0");
    }

    QueuedUi ui;
    ConfigDocument config;
    PreferencesStore preferences{"/dev/null/preferences.cfg"};  // kept in memory: never written
    QuietFatalErrors fatalErrors;
    QuietWindow window;
    QuietExit exit;
    QuietDialogs dialogs;
    QuietBrowser browser;
    QuietProgress progress;
    ClientFileMoves fileMoves{config.View(), dialogs, progress};
    MemoryPositions positions;
    FuzzLink link{{.ui = ui,
                   .config = config.View(),
                   .preferences = preferences,
                   .fatalErrors = fatalErrors,
                   .window = window,
                   .exit = exit,
                   .dialogs = dialogs,
                   .browser = browser,
                   .fileMoves = fileMoves,
                   .positions = positions,
                   .client = process,
                   .defaultCacheFolder = "/cache",
                   .defaultUserFolder = "/user",
                   .now = [] { return int64_t{5000}; }},
                  0x1234};
    ClientProcess process{{.ui = ui,
                           .config = config.View(),
                           .preferences = preferences,
                           .window = window,
                           .exit = exit,
                           .dialogs = dialogs,
                           .link = link.View()}};
};

}  // namespace

}  // namespace kv

using namespace kv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Parts parts;
    parts.link.Connect();
    size_t at = 0;
    while (at + 2 <= size) {
        size_t length = data[at] | data[at + 1] << 8;
        at += 2;
        if (length > size - at)
            length = size - at;
        if (length > 0)
            parts.link.Protocol().HandleMessage(std::span<const uint8_t>(data + at, length));
        at += length;
    }
    parts.ui.RunAll();
    return 0;
}
