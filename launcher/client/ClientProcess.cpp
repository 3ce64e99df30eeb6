#include "launcher/client/ClientProcess.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "launcher/client/AfterClientDecision.h"
#include "launcher/config/ConfigView.h"
#include "launcher/services/ClientLinkView.h"
#include "launcher/services/LauncherExit.h"
#include "launcher/services/LauncherStatus.h"
#include "launcher/services/PlayerDialogs.h"
#include "launcher/settings/PreferencesView.h"
#include "libs/platform/CurrentProcess.h"
#include "libs/platform/SystemErrorMap.h"
#include "libs/threads/ThreadRecord.h"
#include "libs/platform/AlternateSignalStack.h"

namespace kv {

namespace {

const char* const kConsoleKeptText =
    "Launcher kept open to review console log. You can disable this feature in Launcher options";

bool IsLibraryLoadError(uint32_t code) {
    return code == kErrorDllInitFailed || code == kErrorInvalidDll || code == kErrorDllNotFound;
}

}  // namespace

ClientProcess::ClientProcess(const ClientProcessServices& services) : services(services) {}

ClientProcess::~ClientProcess() {
    StopKillTimer();
    FinishForExit(std::chrono::milliseconds(0));
}

std::string ClientProcess::CommandLine(const std::string& executable, const std::string& argumentText) {
    return "\"" + executable + "\" " + argumentText;
}

int32_t ClientProcess::Launch(const std::string& executable, const std::vector<std::string>& arguments,
                              const std::string&) {
    // With "console" set the client writes to the launcher's own terminal.
    consoleFlag = services.config.HasConsole();
    std::vector<std::string> argv{executable};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    int error = 0;
    {
        // Under the lock: the launcher's end either sees this client's wait
        // thread or keeps the client from starting at all.
        std::lock_guard lock(threadMutex);
        if (ending)
            return ChildProcess::WindowsErrorOfStart(ECANCELED);
        error = child.Start(executable, argv, consoleFlag);
        if (error == 0) {
            running = true;
            waitThread = std::thread(&ClientProcess::WaitForClient, this);
            return 0;
        }
    }
    const int code = ChildProcess::WindowsErrorOfStart(error);
    services.exit.SetExitCode(kClientStartFailedExitCode);  // stored before anything can end the launcher
    if (IsLibraryLoadError(static_cast<uint32_t>(code))) {
        if (!services.startedBySteam)
            uiCalls.Post([this] { services.dialogs.ShowGraphicsPrompt(true); });
    } else {
        uiCalls.Post([this] { services.exit.Exit(); });
    }
    return code;
}

void ClientProcess::WaitForClient() {
    AlternateSignalStack crashStack;
    SetCurrentThreadName("WaitForClient");
    if (!child.WaitUntilEnded(leaveClient.Descriptor())) {
        MarkWaitDone();  // the launcher ends without it: nothing to decide
        return;
    }
    const int exitCode = child.Wait();
    endUndecided = true;
    running = false;
    StopKillTimer();
    services.exit.SetExitCode(exitCode);
    WaitForLinkToReadTheEnd();
    // What follows shows windows and reads settings: the UI thread's work.
    uiCalls.Post([this] { DecideAfterClient(); });
    MarkWaitDone();
}

void ClientProcess::MarkWaitDone() {
    {
        std::lock_guard lock(waitMutex);
        waitDone = true;
    }
    waitEnded.notify_all();
}

bool ClientProcess::WaitDone(std::chrono::milliseconds limit) {
    std::unique_lock lock(waitMutex);
    return waitEnded.wait_for(lock, limit, [&] { return waitDone; });
}

void ClientProcess::WaitForLinkToReadTheEnd() const {
    // The client's last messages (its window record, its last progress) may
    // still be on their way when its process is gone; its end of the pipes
    // closed with it, so the link meets that end at once. Once it has, the
    // messages are queued for the UI thread ahead of the decision posted next.
    const int64_t deadline = SteadyMilliseconds() + kLinkEndWaitMs;
    for (;;) {
        const ClientLinkFacts facts = services.link.Facts();
        if (facts.state == ClientLinkFacts::State::NotConnected || facts.peerEnded || SteadyMilliseconds() >= deadline)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void ClientProcess::DecideAfterClient() {
    // The client's last messages have been handled: what they asked for and
    // is still waiting behind the open box is of no use any more, whatever
    // the launcher does next (it may stay open for a prompt or the console).
    services.dialogs.DropWaitingBoxes();
    AfterClientDecision::Facts facts;
    facts.link = services.link.Facts();
    facts.startedBySteam = services.startedBySteam;
    facts.consoleFlag = consoleFlag;
    facts.consolePersistence = services.preferences.ConsolePersistence();
    switch (AfterClientDecision::Decide(facts)) {
    case AfterClientDecision::Outcome::GraphicsPrompt:
        ShowConsoleMessage(true);
        services.dialogs.ShowGraphicsPrompt(true);
        break;
    case AfterClientDecision::Outcome::KeepOpenWithGraphicsText: ShowConsoleMessage(true); break;
    case AfterClientDecision::Outcome::KeepOpenForConsole: ShowConsoleMessage(false); break;
    case AfterClientDecision::Outcome::ExitLauncher: services.exit.Exit(); break;
    }
    endUndecided = false;
}

void ClientProcess::ShowConsoleMessage(bool graphicsText) {
    const std::string text = graphicsText ? services.config.Message("zel_graphics_prompt1") : kConsoleKeptText;
    ShowLauncherMessage(text);
    if (!consoleFlag)
        return;
    const std::string lines = ConsoleMessageText(text, StandardOutputIsTerminal());
    std::fwrite(lines.data(), 1, lines.size(), stdout);
    std::fflush(stdout);
}

void ClientProcess::ShowLauncherMessage(const std::string& text) {
    services.window.SetProgress(0, 100);
    services.window.SetStatusText(text);
    services.window.Show(true);
}

std::string ClientProcess::ConsoleMessageText(const std::string& text, bool colour) {
    std::string lines = std::string(text.size(), '-') + "\n" + text + "\n";
    return colour ? "\033[1;32m" + lines + "\033[0m" : lines;
}

std::vector<std::pair<int, int>> ClientProcess::ConsoleBufferTries(int width, int height) {
    if (width >= 160 && height >= 32766)
        return {};
    const int wide = std::max(width, 160);
    std::vector<std::pair<int, int>> tries{{wide, std::max(height, 32766)}};
    for (int lines = 0x7C00; lines > 1024; lines -= 1024)
        tries.emplace_back(wide, lines);
    return tries;
}

void ClientProcess::StartKillTimer() {
    if (!Running())
        return;
    std::lock_guard lock(timerMutex);
    if (killTimer)
        return;
    referenceTime = services.now();
    tickCount = 0;
    timerExpired = false;
    killTimer = std::make_unique<ClientKillTimer>([this] { return KillTick(); });
}

void ClientProcess::StopKillTimer() {
    std::unique_ptr<ClientKillTimer> stopped;
    {
        std::lock_guard lock(timerMutex);
        stopped = std::move(killTimer);
    }
    // Joined outside the lock: its tick may be waiting for it.
}

void ClientProcess::RestartKillCountdown() {
    std::lock_guard lock(timerMutex);
    referenceTime = services.now();
    tickCount = 0;
}

bool ClientProcess::KillTimerRunning() {
    std::lock_guard lock(timerMutex);
    return killTimer != nullptr && !timerExpired;
}

int ClientProcess::KillTicks() {
    std::lock_guard lock(timerMutex);
    return tickCount;
}

bool ClientProcess::KillTick() {
    {
        std::lock_guard lock(timerMutex);
        const int64_t now = services.now();
        if (now - referenceTime <= kTickMs)
            return true;
        ++tickCount;
        referenceTime = now;
        if (tickCount <= kKillTicks)
            return true;
        timerExpired = true;
    }
    child.Terminate(kKillExitCode);  // through the pidfd: never a reaped or reused pid
    uiCalls.Post([this] { services.exit.Exit(); });
    return false;
}

std::thread ClientProcess::TakeWaitThread() {
    std::lock_guard lock(threadMutex);
    ending = true;
    return std::move(waitThread);
}

void ClientProcess::FinishForExit(std::chrono::milliseconds limit) {
    std::thread waiting = TakeWaitThread();
    if (!waiting.joinable())
        return;
    if (!WaitDone(limit))
        child.Terminate(kKillExitCode);
    waiting.join();
}

void ClientProcess::WaitForExit() {
    std::thread waiting = TakeWaitThread();
    if (waiting.joinable())
        waiting.join();  // the client ends when it will, or by the kill timer of the quit path
}

void ClientProcess::WaitForExit(const std::function<void()>& serve, std::chrono::milliseconds unreadyLimit) {
    std::thread waiting = TakeWaitThread();
    if (!waiting.joinable())
        return;
    const auto start = std::chrono::steady_clock::now();
    while (!WaitDone(std::chrono::milliseconds(kServeMs))) {
        serve();
        const bool ready = services.link.Facts().state == ClientLinkFacts::State::Ready;
        if (!ready && std::chrono::steady_clock::now() - start >= unreadyLimit) {
            leaveClient.Signal();  // never ended for the launcher's sake
            break;
        }
    }
    waiting.join();
}

void ClientProcess::CloseHandles() {
    std::thread waiting = TakeWaitThread();
    child.Close();
    if (waiting.joinable())
        waiting.detach();
}

}  // namespace kv
