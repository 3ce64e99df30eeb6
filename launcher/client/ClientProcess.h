#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "launcher/client/ClientKillTimer.h"
#include "launcher/services/ClientStarter.h"
#include "launcher/services/RunningClient.h"
#include "launcher/services/UiThread.h"
#include "libs/platform/ChildProcess.h"
#include "libs/platform/WakeEvent.h"
#include "libs/threads/SteadyClock.h"

namespace kv {

class ClientLinkView;
class ConfigView;
class LauncherExit;
class LauncherStatus;
class PlayerDialogs;
class PreferencesView;

// What the client process reaches of the launcher around it.
struct ClientProcessServices {
    UiThread& ui;
    const ConfigView& config;
    const PreferencesView& preferences;
    LauncherStatus& window;
    LauncherExit& exit;
    PlayerDialogs& dialogs;
    // Read only once a client has ended.
    const ClientLinkView& link;
    bool startedBySteam = false;
    // The kill countdown's clock, in milliseconds.
    std::function<int64_t()> now = SteadyMilliseconds;
};

// Starts the game client, watches it on the "WaitForClient" thread, decides
// what the launcher does after it has ended, and ends a client that does not
// close when asked (the kill timer).
class ClientProcess : public ClientStarter, public RunningClient {
public:
    // Ticks counted before the client is ended, and the code it is ended with.
    static constexpr int kKillTicks = 10;
    static constexpr int kTickMs = 250;
    static constexpr int kKillExitCode = 1337;
    // The longest wait, once the client has ended, for the link to read its last messages.
    static constexpr int64_t kLinkEndWaitMs = 1000;

    explicit ClientProcess(const ClientProcessServices& services);
    ~ClientProcess() override;
    ClientProcess(const ClientProcess&) = delete;
    ClientProcess& operator=(const ClientProcess&) = delete;

    // Starts executable with the argument vector (without the program name).
    // 0 when started, else the Windows-style error code of the failure; on a
    // failure the exit code 255 is stored before the launcher is ended or the
    // graphics prompt is asked for. Called on the launch thread.
    int32_t Launch(const std::string& executable, const std::vector<std::string>& arguments,
                   const std::string& commandLine) override;

    // The command line as shown: the quoted executable, a blank, the argument text.
    static std::string CommandLine(const std::string& executable, const std::string& argumentText);

    bool Running() const override { return running.load(); }
    // The client has ended and what the launcher does next is not decided
    // yet (its last messages are still being read); any thread.
    bool EndUndecided() const { return endUndecided.load(); }
    int Pid() const { return child.Pid(); }

    // The kill timer; any thread.
    void StartKillTimer() override;
    void StopKillTimer() override;
    void RestartKillCountdown() override;
    bool KillTimerRunning();
    int KillTicks();

    // At exit: waits up to limit for the client-wait thread, ends the client
    // when it is still running, then joins the thread. Never hangs.
    void FinishForExit(std::chrono::milliseconds limit);
    // At the launcher's end: waits for a running client for as long as it
    // runs, never ending it, then joins the client-wait thread. From here on
    // no client is started.
    void WaitForExit();
    // The same, with serve called every kServeMs meanwhile (the link's
    // messages are handled there, so a client that connects late still gets
    // its handshake). A client whose link is not ready is waited for at most
    // unreadyLimit from the start of this call: then it is left running, on
    // its own, and the wait ends. A ready client is waited for as long as it
    // runs (the kill timer ends one that was told to close and does not).
    void WaitForExit(const std::function<void()>& serve, std::chrono::milliseconds unreadyLimit);
    static constexpr int kServeMs = 20;
    // Closes the client's pidfd and detaches a client-wait thread still joinable.
    void CloseHandles();

    // The buffer sizes tried in turn for a console of w x h cells; empty when
    // it is large enough already.
    static std::vector<std::pair<int, int>> ConsoleBufferTries(int width, int height);
    // The console lines after the client has ended; in colour on a terminal.
    static std::string ConsoleMessageText(const std::string& text, bool colour);

private:
    void WaitForClient();
    void MarkWaitDone();
    // True when the client-wait thread has ended within limit.
    bool WaitDone(std::chrono::milliseconds limit);
    // Bounded: until the link has read everything the ended client sent.
    void WaitForLinkToReadTheEnd() const;
    // Takes the client-wait thread out under its lock (empty when none runs)
    // and refuses later starts.
    std::thread TakeWaitThread();
    // On the UI thread once the client has ended: the prompt, the console
    // message or the end of the launcher.
    void DecideAfterClient();
    void ShowConsoleMessage(bool graphicsText);
    void ShowLauncherMessage(const std::string& text);
    bool KillTick();

    const ClientProcessServices services;
    UiCalls uiCalls{services.ui};
    ChildProcess child;
    std::atomic<bool> running{false};
    std::atomic<bool> endUndecided{false};
    std::atomic<bool> consoleFlag{false};
    std::mutex threadMutex;  // waitThread and ending: the launch thread starts, the UI thread ends
    std::thread waitThread;
    bool ending = false;
    std::mutex waitMutex;
    std::condition_variable waitEnded;
    bool waitDone = false;
    WakeEvent leaveClient;  // the end no longer waits: the client-wait thread goes, the client runs on

    std::mutex timerMutex;  // the countdown and the timer's existence
    int64_t referenceTime = 0;
    int tickCount = 0;
    bool timerExpired = false;
    std::unique_ptr<ClientKillTimer> killTimer;
};

}  // namespace kv
