#include "launcher/app/LauncherApp.h"

#include "launcher/settings/BuiltinText.h"
#include "launcher/settings/DefaultFolders.h"
#include "launcher/settings/InstanceLock.h"
#include "launcher/ui/ModalDialogs.h"
#include "launcher/ui/WindowPreparation.h"
#include "libs/heap/PooledHeap.h"
#include "libs/platform/CurrentProcess.h"
#include "libs/platform/FileSizeLimit.h"
#include "libs/platform/PipeSocket.h"
#include "libs/platform/SessionSignals.h"
#include "libs/threads/SleepPumpingMessages.h"
#include "libs/threads/TaskPool.h"
#include "libs/threads/ThreadRecord.h"

#include <wx/log.h>
#include <wx/stdpaths.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace kv {

namespace {

// wxWidgets assertions must never open a dialog: a headless run would hang.
void LogAssertion(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
    std::fprintf(stderr, "wx assertion %s:%d %s: %s %s\n", static_cast<const char*>(file.utf8_str()), line,
                 static_cast<const char*>(func.utf8_str()), static_cast<const char*>(cond.utf8_str()),
                 static_cast<const char*>(msg.utf8_str()));
}

// Runs pending UI events while the UI thread waits for the launch thread.
void PumpUiMessages() {
    if (wxTheApp != nullptr && wxTheApp->IsMainLoopRunning())
        wxTheApp->ProcessPendingEvents();
}

// The executable's folder: the Steam library is looked for there.
void EnterExecutableFolder() {
    const std::string executable = wxStandardPaths::Get().GetExecutablePath().utf8_string();
    const size_t slash = executable.rfind('/');
    if (slash != std::string::npos && slash > 0 && SetWorkingFolder(executable.substr(0, slash)) != 0)
        std::fprintf(stderr, "kelvane-launcher: cannot enter %s\n", executable.substr(0, slash).c_str());
}

}  // namespace

std::string LauncherApp::ConfigName(int32_t slot) {
    return slot < 1 ? std::string("Kelvane") : "Kelvane-" + std::to_string(slot);
}

std::string LauncherApp::NoDisplayText(const char* display, const char* waylandDisplay) {
    const bool x11 = display != nullptr && *display != '\0';
    const bool wayland = waylandDisplay != nullptr && *waylandDisplay != '\0';
    std::string text = "kelvane-launcher: cannot open the display: ";
    if (!x11 && !wayland)
        return text + "neither DISPLAY nor WAYLAND_DISPLAY is set";
    if (x11)
        text += "DISPLAY=" + std::string(display);
    if (x11 && wayland)
        text += ", ";
    if (wayland)
        text += "WAYLAND_DISPLAY=" + std::string(waylandDisplay);
    return text;
}

LauncherApp::LauncherApp() {
    // A write past a file-size limit then fails (and is told as a full disk)
    // instead of ending the launcher without a word.
    IgnoreFileSizeLimitSignal();
    // Caught from here on; read once the launcher runs (a logout before that
    // still takes the Close path).
    SessionSignals::Install();
    // Every part is made: the late bindings close the circles before anything runs.
    launch.Bind(task);
    link.Bind(clientLink);
    dialogs.Bind(dialogForms);
    wxSetAssertHandler(LogAssertion);
    EnterExecutableFolder();
    instanceSlot = AcquireInstanceSlot();
    wxLog::EnableLogging(false);
    // Without a slot (every one held by another launcher) this one ends at
    // once, and the name it reads is another's.
    uiSettings.Open(ConfigName(instanceSlot), instanceSlot >= 0);
    SetMessagePump(PumpUiMessages);
    // The main thread's own pools, before any worker's. The worker pool itself
    // comes with the first HTTP transfer, after the window: its threads are
    // no part of the start.
    InitThreadHeap(256);
}

LauncherApp::~LauncherApp() {
    task.Stop();
    clientLink.Stop();
    // Nothing asks Steam anything once the launch thread has ended.
    startup.Steam().Shutdown();
    SetMessagePump(nullptr);
}

void LauncherApp::ParseArguments() {
    std::vector<std::string> toolkitArguments;
    for (int i = 0; i < argc; ++i)
        toolkitArguments.push_back(argv[i].utf8_string());
    options = startup.Arguments(toolkitArguments);
}

bool LauncherApp::Initialize(int& argc, wxChar** argv) {
    if (wxApp::Initialize(argc, argv))
        return true;
    std::fprintf(stderr, "%s\n", NoDisplayText(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY")).c_str());
    return false;
}

bool LauncherApp::OnInit() {
    RestoreToolkitGlSetting(toolkitGlSwitchedOff);  // GTK is up; the client gets the environment as it was
    // The hook on modal dialogs sees every box from the first: a moving-files
    // dialog that opens later stands clear of those open already.
    ModalDialogs::Instance();
    if (startup.State() == SteamState::Failed)
        return false;
    // Every slot held by other launchers ends this one silently; a lock file
    // that cannot be opened at all is a fatal error the player is shown.
    const InstanceLock& lock = ProcessInstanceLock();
    if (instanceSlot == -1 && !lock.OpenFailed())
        return false;
    // The last change to the environment is behind (the preparation reads it).
    const WindowPreparation preparation;
    ParseArguments();
    launchSettings.configUri = StartupPolicy::ConfigUri(options);
    launchSettings.useAngle = options.Get("--useAngle");
    launchSettings.startedBySteam = StartedBySteam();
    launchSettings.steamLanguageCode = [this] { return startup.Steam().GameLanguageCode(); };
    launchSettings.defaultCacheFolder = DefaultCacheFolder();
    updateSettings.defaultCacheFolder = launchSettings.defaultCacheFolder;
    launchSettings.defaultUserFolder = DefaultUserFolder();
    launchSettings.otherLauncherRunning = [] { return OtherInstanceRunning(); };
    if (const char* certificates = std::getenv(kTrustedCertificatesVariable)) {
        launchSettings.trustedCertificates = certificates;
        updateSettings.trustedCertificates = certificates;
        updateServices.trustedCertificates = certificates;
    }
    if (const char* changeLog = std::getenv(kChangeLogUrlVariable))
        updateServices.changeLogUrl = changeLog;
    preferences.SetFailureHandler([this](const PendingError& failure) { task.Raise(failure); });
    // Without the window the launch cannot run: end with a clear error instead
    // of an invisible launcher that never ends.
    if (!window.Create(WindowServices()))
        task.Raise({.messageKey = kNoWindowText, .fatalCode = FatalCode::NoLauncherWindow});
    // No configuration document is there yet to word the path's line: the
    // path goes into the text itself.
    if (instanceSlot == -1)
        task.Raise({.messageKey = std::string(preferences.Text(BuiltinTextId::Error)) + ": " + lock.FailedPath(),
                    .fatalCode = FatalCode::LauncherFolder,
                    .errorPair = lock.OpenError()});
    // The pipes are made before the signals are read: their names (another
    // launcher of the same id may hold the first) are what an end at once, on
    // the signals' thread, removes.
    OpenPipes();
    launchSettings.clientLinkId = clientLink.Id();
    ownServerFiles = clientLink.OwnServerFiles();
    sessionEnd.Start();
    // The launch, its threads and processes, and the files it writes wait
    // until the window is on the screen: the event loop sends the window to
    // the X server before it runs these.
    CallAfter([this] { StartLaunch(); });
    CallAfter([this] { startup.RegisterUrlSchemes(); });
    return true;
}

void LauncherApp::StartLaunch() {
    // Killed launchers leave their sockets; those whose launcher no longer
    // holds their lock go, never a running launcher's.
    ClientLink::RemoveLeftoverSockets();
    task.StartThread();
    clientLink.Start();
}

void LauncherApp::RemoveOwnServerFiles() {
    for (const std::string& path : ownServerFiles)
        PipeSocket::RemoveFile(path);
}

void LauncherApp::OpenPipes() {
    if (const std::optional<PendingError> problem = StartupPolicy::OpenPipes(clientLink,
                                                                             preferences.Text(BuiltinTextId::Error)))
        task.Raise(*problem);
}

LauncherWindow::Services LauncherApp::WindowServices() {
    return LauncherWindow::Services{
        ui,
        config,
        task,
        preferences.Text(BuiltinTextId::Loading),
        [this] { clientLink.Quit().RequestQuit(); },
        [this] { dialogs.ShowOptions(); },
        [this] { return graphics.DriverAgeWarning(static_cast<int64_t>(std::time(nullptr))); },
        launchSettings.startedBySteam,
    };
}

int LauncherApp::OnRun() {
    wxAppBase::OnRun();
    sessionEnd.Progress();
    window.MarkGone();
    // The kill timer ends the client and then the launcher; the client's code
    // (1337) is stored by the client-wait thread, which may not have run yet.
    if (clientProcess.KillTicks() > ClientProcess::kKillTicks)
        clientProcess.FinishForExit(std::chrono::milliseconds(kClientExitWaitMs));
    return appExit.ExitCode();  // later changes do not count
}

int LauncherApp::OnExit() {
    sessionEnd.StoreSettings();
    // The launch goes first: inside its last step it could start a client
    // after the wait below had looked.
    task.Stop();
    sessionEnd.Progress();
    WaitForClientAtEnd();
    clientLink.Stop();
    // What the client sent while the launcher waited (its window record).
    sessionEnd.StoreSettings();
    sessionEnd.Progress();
    // The jobs' transfers run on the worker pool, which goes below.
    clientFiles.Stop();
    clientProcess.CloseHandles();
    // The client has ended: the moves it could not make are tried once more.
    fileMoves.RetryAtExit();
    TaskPool::DeleteSingleton();
    sessionEnd.Stop();
    return wxApp::OnExit();
}

void LauncherApp::WaitForClientAtEnd() {
    // The player's game is never ended here: with the window gone the launcher
    // waits for it (only the quit path's kill timer ends a client). The link
    // stays open meanwhile, so a client that connects now learns at its
    // handshake of a close asked for before, and its window record is stored.
    ClientLinkFacts::State seen = clientLink.View().Facts().state;
    bool sessionEnding = false;
    clientProcess.WaitForExit(
        [this, &seen, &sessionEnding] {
            // A session that ends while the launcher already waits here (after
            // a fatal error, say) still tells the client to close.
            if (!sessionEnding && sessionEnd.Requested()) {
                sessionEnding = true;
                clientLink.Quit().EndSession();
            }
            clientLink.ServeAtEnd();
            sessionEnd.ServeStoreRequest();
            const ClientLinkFacts::State now = clientLink.View().Facts().state;
            if (now != seen)
                sessionEnd.Progress();
            seen = now;
        },
        std::chrono::milliseconds(kUnreadyClientWaitMs));
    clientLink.ServeAtEnd();  // the ended client's last messages
    sessionEnd.Progress();
}

void LauncherApp::EndSession() {
    // The open boxes are answered first: the exit that the Close path asks
    // for then waits for none of them.
    appExit.EndSession();
    clientLink.Quit().EndSession();
}

bool LauncherApp::EndBegun() const {
    return appExit.Ending() || clientLink.View().Facts().closeRequested || clientProcess.EndUndecided();
}

void LauncherApp::CloseWindows() {
    window.Close();
    openDialogs.CloseAll();
}

}  // namespace kv
