#include "launcher/app/LauncherApp.h"

#include "launcher/settings/BuiltinText.h"
#include "launcher/settings/DefaultFolders.h"
#include "launcher/settings/InstanceLock.h"
#include "libs/platform/CurrentProcess.h"
#include "libs/platform/ToolkitGl.h"
#include "libs/threads/SleepPumpingMessages.h"
#include "libs/threads/TaskPool.h"
#include "libs/threads/ThreadRecord.h"

#include "BuildConfig.h"

#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/log.h>
#include <wx/stdpaths.h>

#include <chrono>
#include <cstdio>
#include <ctime>

namespace kv {

namespace {

constexpr const char* kDefaultConfigPath = "/k=5/l=$(Language:0)/game_config.ws";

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

int LauncherApp::ProcessStatus(int32_t code) {
    return static_cast<int>(static_cast<uint32_t>(code) & 0xFF);
}

LauncherApp::LauncherApp()
    : clientProcess(ClientProcessServices{ui, config, preferences, window, appExit, dialogs, clientLink}),
      clientLink(ClientLinkServices{ui, config, preferences, task, window, appExit, dialogs, browser, fileMoves,
                                    positions, clientProcess, DefaultCacheFolder(), DefaultUserFolder()},
                 CurrentProcessId()),
      clientFiles(config, preferences, task,
                  LaunchClientFiles::Environment{LauncherFolder(), false, [] { return OtherInstanceRunning(); }}) {
    // First, before GTK starts and before any thread: the loading window needs
    // no GL, and probing for it costs the window's start time and memory.
    toolkitGlSwitchedOff = SwitchOffToolkitGl();
    wxSetAssertHandler(LogAssertion);
    // The application's own error handler is made current here once the
    // foundation has one that reports through the logger.
    EnterExecutableFolder();
    // Steam is not started by this build: the launcher always takes a slot of its own.
    instanceSlot = AcquireInstanceSlot();
    wxLog::EnableLogging(false);
    CreateConfig();
    // URL schemes would be registered here, unless started by Steam.
    SetMessagePump(PumpUiMessages);
    TaskPool::CreateSingleton();
}

LauncherApp::~LauncherApp() {
    task.Stop();
    clientLink.Stop();
    SetMessagePump(nullptr);
}

void LauncherApp::CreateConfig() {
    wxStandardPaths::Get().SetFileLayout(wxStandardPaths::FileLayout_XDG);
    auto* settings = new wxFileConfig(wxString::FromUTF8(ConfigName(instanceSlot)), "Corvell", wxEmptyString,
                                      wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
    delete wxConfigBase::Set(settings);
}

void LauncherApp::ParseArguments() {
    // Under Steam its launch command line, split, would come first.
    ArgumentList arguments;
    for (int i = 0; i < argc; ++i) {
        const std::wstring wide = argv[i].ToStdWstring();
        arguments.push_back(CommandLineOptions::ToEightBit(std::u32string(wide.begin(), wide.end())));
    }
    options = CommandLineOptions(std::move(arguments));
}

bool LauncherApp::OnInit() {
    RestoreToolkitGlSetting(toolkitGlSwitchedOff);  // GTK is up; the client gets the environment as it was
    if (instanceSlot == -1)
        return false;
    ParseArguments();
    launchSettings.configUri = options.Get("--configURI");
    if (launchSettings.configUri.empty())
        launchSettings.configUri = std::string("https://") + KV_CONFIG_HOST + kDefaultConfigPath;
    launchSettings.useAngle = options.Get("--useAngle");
    launchSettings.defaultCacheFolder = DefaultCacheFolder();
    launchSettings.defaultUserFolder = DefaultUserFolder();
    launchSettings.otherLauncherRunning = [] { return OtherInstanceRunning(); };
    preferences.SetFailureHandler([this](const PreferencesFailure& failure) {
        task.Raise(failure.code, failure.subCode, failure.message, failure.pair, failure.path);
    });
    // Without the window the launch cannot run: end with a clear error instead
    // of an invisible launcher that never ends.
    if (!window.Create(WindowServices()))
        task.Raise(FatalCode::NoLauncherWindow, 0, kNoWindowText);
    task.StartThread();
    clientLink.Start();
    return true;
}

LauncherWindow::Services LauncherApp::WindowServices() {
    return LauncherWindow::Services{
        ui,
        config,
        task,
        preferences.Text(BuiltinTextId::Loading),
        [this] { clientLink.RequestQuit(); },
        [this] { dialogs.ShowOptions(); },
        [this] { return graphics.DriverAgeWarning(static_cast<int64_t>(std::time(nullptr))); },
        launchSettings.startedBySteam,
    };
}

int LauncherApp::OnRun() {
    wxAppBase::OnRun();
    window.MarkGone();
    // The kill timer ends the client and then the launcher; the client's code
    // (1337) is stored by the client-wait thread, which may not have run yet.
    if (clientProcess.KillTicks() > ClientProcess::kKillTicks)
        clientProcess.FinishForExit(std::chrono::milliseconds(kClientExitWaitMs));
    return appExit.ExitCode();  // later changes do not count
}

int LauncherApp::OnExit() {
    wxConfigBase::Get()->Flush();
    // A client that still runs is waited for a bounded time, then ended.
    clientProcess.FinishForExit(std::chrono::milliseconds(kClientExitWaitMs));
    clientLink.Stop();
    task.Stop();
    // The jobs' transfers run on the worker pool, which goes below.
    clientFiles.Stop();
    clientProcess.CloseHandles();
    // Pending file moves would be made here.
    TaskPool::DeleteSingleton();
    return wxApp::OnExit();
}

void LauncherApp::CloseWindows() {
    window.Close();
    // The moving-files, options and update dialogs would go here too.
    if (GraphicsPromptDialog* prompt = GraphicsPromptDialog::OpenPrompt())
        prompt->Destroy();
}

}  // namespace kv
