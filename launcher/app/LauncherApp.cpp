#include "launcher/app/LauncherApp.h"

#include "launcher/settings/BuiltinText.h"
#include "launcher/settings/DefaultFolders.h"
#include "launcher/graphics/GraphicsCheck.h"
#include "launcher/graphics/GraphicsDecision.h"
#include "launcher/settings/InstanceLock.h"
#include "launcher/ui/GraphicsPromptDialog.h"
#include "launcher/ui/LauncherWindow.h"
#include "launcher/ui/SkinLayout.h"
#include "libs/text/Base64Codec.h"
#include "libs/text/ByteBuffer.h"
#include "libs/text/UrlSplit.h"
#include "libs/threads/SleepPumpingMessages.h"
#include "libs/threads/TaskPool.h"
#include "libs/threads/ThreadRecord.h"

#include "BuildConfig.h"

#include <wx/config.h>
#include <wx/dialog.h>
#include <wx/fileconf.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>
#include <wx/xml/xml.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>

namespace {

constexpr const char* kDefaultConfigPath = "/k=5/l=$(Language:0)/game_config.ws";

std::atomic<LauncherApp*> theApp{nullptr};

// wxWidgets assertions must never open a dialog: a headless run would hang.
void LogAssertion(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg)
{
    std::fprintf(stderr, "wx assertion %s:%d %s: %s %s\n", static_cast<const char*>(file.utf8_str()), line,
                 static_cast<const char*>(func.utf8_str()), static_cast<const char*>(cond.utf8_str()),
                 static_cast<const char*>(msg.utf8_str()));
}

wxString ToWx(const std::string& text)
{
    return wxString::FromUTF8(text.data(), text.size());
}

// Runs pending UI events while the UI thread waits for the launch thread.
void PumpUiMessages()
{
    if (wxTheApp != nullptr && wxTheApp->IsMainLoopRunning())
        wxTheApp->ProcessPendingEvents();
}

}  // namespace

LauncherApp* TheLauncherApp()
{
    return theApp.load();
}

std::string LauncherApp::ConfigName(int32_t slot)
{
    return slot < 1 ? std::string("Kelvane") : "Kelvane-" + std::to_string(slot);
}

int LauncherApp::ProcessStatus(int32_t code)
{
    return static_cast<int>(static_cast<uint32_t>(code) & 0xFF);
}

LauncherApp::LauncherApp() : task(*this), clientProcess(*this)
{
    wxSetAssertHandler(LogAssertion);
    // SEAM (errors): the application's own error handler is made current here
    // once the foundation has one that reports through the logger.

    // The working folder is the executable's: the Steam library is looked for there.
    const std::string executable = wxStandardPaths::Get().GetExecutablePath().utf8_string();
    const size_t slash = executable.rfind('/');
    if (slash != std::string::npos && slash > 0 && ::chdir(executable.substr(0, slash).c_str()) != 0)
        std::fprintf(stderr, "kelvane-launcher: cannot enter %s\n", executable.substr(0, slash).c_str());

    // SEAM (Steam): steamState stays 0 (no Steam library support yet).
    if (instanceSlot == -1)
        instanceSlot = AcquireInstanceSlot();

    wxLog::EnableLogging(false);
    CreateConfig();
    // SEAM (URL schemes): registered here unless started by Steam.
    SetMessagePump(PumpUiMessages);
    TaskPool::CreateSingleton();
}

LauncherApp::~LauncherApp()
{
    task.Stop();
    clientLink.reset();
    SetMessagePump(nullptr);
    theApp = nullptr;
}

void LauncherApp::CreateConfig()
{
    wxStandardPaths::Get().SetFileLayout(wxStandardPaths::FileLayout_XDG);
    auto* config = new wxFileConfig(ToWx(ConfigName(instanceSlot)), "Corvell", wxEmptyString, wxEmptyString,
                                    wxCONFIG_USE_LOCAL_FILE);
    delete wxConfigBase::Set(config);
}

void LauncherApp::ParseArguments()
{
    // SEAM (Steam): under Steam its launch command line, split, comes first.
    ArgumentList arguments;
    for (int i = 0; i < argc; ++i) {
        const std::wstring wide = argv[i].ToStdWstring();
        arguments.push_back(CommandLineOptions::ToEightBit(std::u32string(wide.begin(), wide.end())));
    }
    options = CommandLineOptions(std::move(arguments));
}

bool LauncherApp::OnInit()
{
    if (instanceSlot == -1 || steamState == 2)
        return false;
    theApp = this;
    ParseArguments();
    configUri = options.Get("--configURI");
    if (configUri.empty())
        configUri = std::string("https://") + KV_CONFIG_HOST + kDefaultConfigPath;
    preferences.SetFailureHandler([this](const PreferencesFailure& failure) {
        task.RaiseFatal(failure.message, failure.code, failure.subCode, failure.pair, failure.path);
    });
    if (!CreateLauncherWindow()) {
        // Without the window the launch cannot run: end with a clear error
        // instead of an invisible launcher that never ends.
        task.RaiseFatal(kNoWindowText, kNoWindowFatalCode, 0);
    }
    task.StartThread();
    clientLink = std::make_unique<ClientLink>(*this, static_cast<uint64_t>(::getpid()));
    linkPointer = clientLink.get();
    clientLink->Start();
    return true;
}

bool LauncherApp::CreateLauncherWindow()
{
    const std::optional<std::string_view> bytes = LoadSkinDocument();
    wxXmlDocument document;
    SkinLayout layout;
    if (!bytes || !ParseSkinDocument(*bytes, document) || !layout.Read(document))
        return false;
    LauncherWindow* window = new LauncherWindow(*this, layout);
    window->Show();
    windowAlive = true;
    return true;
}

int LauncherApp::OnRun()
{
    wxAppBase::OnRun();
    windowAlive = false;
    // The kill timer ends the client and then the launcher; the client's code
    // (1337) is stored by the client-wait thread, which may not have run yet.
    if (clientProcess.KillTicks() > ClientProcess::kKillTicks)
        clientProcess.FinishForExit(std::chrono::milliseconds(kClientExitWaitMs));
    return exitCode.load();  // later changes do not count
}

int LauncherApp::OnExit()
{
    wxConfigBase::Get()->Flush();
    // A client that still runs is waited for a bounded time, then ended.
    clientProcess.FinishForExit(std::chrono::milliseconds(kClientExitWaitMs));
    linkPointer = nullptr;
    clientLink.reset();
    task.Stop();
    // The jobs' transfers run on the worker pool, which goes below.
    clientFiles.Stop();
    clientProcess.CloseHandles();
    // SEAM (file moves): pending moves are made here.
    TaskPool::DeleteSingleton();
    return wxApp::OnExit();
}

wxWindow* LauncherApp::DialogParent() const
{
    return LauncherWindow::DialogParent();
}

void LauncherApp::PlaceDialog(wxDialog* dialog)
{
    const ClientLink* link = linkPointer.load();
    const bool clientWindowUp = link != nullptr && link->ClientWindowUp();
    const int32_t x = anchorX;
    const int32_t y = anchorY;
    if (x != 0 && y != 0 && clientWindowUp) {
        const wxSize size = dialog->GetSize();
        dialog->Move(x - size.GetWidth() / 2, y - size.GetHeight() / 2);
    } else {
        dialog->Centre(wxBOTH);
    }
}

int LauncherApp::ShowModalBox(wxDialog& dialog)
{
    exitGate.BoxOpened();
    const int answer = dialog.ShowModal();
    if (exitGate.BoxClosed())
        ExitNow();
    return answer;
}

void LauncherApp::ShowError(const std::string& key)
{
    if (!IsMainThread()) {
        CallAfter([this, key] { ShowError(key); });
        return;
    }
    wxMessageDialog box(DialogParent(), task.config.MessageString(key), ToWx(BuiltinText(kTextError)),
                        wxOK | wxICON_ERROR | wxCENTRE);
    ShowModalBox(box);
}

void LauncherApp::ShowInfo(const std::string& key)
{
    if (!IsMainThread()) {
        CallAfter([this, key] { ShowInfo(key); });
        return;
    }
    wxMessageDialog box(nullptr, task.config.MessageString(key), task.config.MessageString("message"),
                        wxOK | wxICON_INFORMATION);
    ShowModalBox(box);
}

void LauncherApp::SetFatalError(const std::string& message, uint32_t code, int32_t subCode, const ErrorPair& pair,
                                const std::string& path)
{
    PendingError record;
    record.messageKey = message;
    record.fatalCode = code;
    record.subCode = subCode;
    record.errorPair = pair;
    record.detailPath = path;
    record.exitAfter = true;
    // Only the first fatal error of the process is shown; one box is enough.
    if (pendingError.Record(std::move(record)))
        ShowErrorRecord();
}

void LauncherApp::ShowErrorRecord()
{
    // Before the main loop runs, the end of the box could not leave it: show it from there.
    if (!IsMainThread() || !IsMainLoopRunning()) {
        CallAfter([this] { ShowErrorRecord(); });
        return;
    }
    if (std::optional<PendingError> record = pendingError.Take())
        ShowFatalBox(*record);
}

void LauncherApp::ShowFatalBox(const PendingError& record)
{
    const std::string text = record.FormatText(task.config.Message(record.messageKey),
                                               task.config.Message("zel_check_security"));
    if (const char* file = std::getenv(kFatalTextFileVariable); file != nullptr && *file != '\0')
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    wxMessageDialog box(DialogParent(), ToWx(text), ToWx(BuiltinText(kTextError)), wxOK | wxICON_ERROR | wxCENTRE);
    ShowModalBox(box);
    if (record.exitAfter) {
        exitCode = static_cast<int32_t>(record.fatalCode);
        ExitLauncher();
    }
}

void LauncherApp::ExitLauncher()
{
    if (!IsMainThread()) {
        CallAfter([this] { ExitLauncher(); });
        return;
    }
    // A deferred exit that arrives while a message box is open waits for it.
    if (exitGate.ExitRequested())
        ExitNow();
}

void LauncherApp::ExitNow()
{
    windowAlive = false;  // the launch thread stops stepping at its next look
    if (LauncherWindow* window = LauncherWindow::Get())
        window->Destroy();
    // SEAM (dialogs): the moving-files, options and update dialogs go here too.
    if (GraphicsPromptDialog* prompt = GraphicsPromptDialog::OpenPrompt())
        prompt->Destroy();
    ExitMainLoop();
}

void LauncherApp::SendQuitAnswer(uint8_t answer)
{
    if (ClientLink* link = linkPointer.load())
        link->SendQuitAnswer(answer);
}

// ---- LaunchHost ----

bool LauncherApp::LauncherWindowExists() const
{
    return windowAlive;
}

void LauncherApp::SetStatusText(const std::string& text)
{
    LauncherWindow::SetStatusText(text);
}

void LauncherApp::SetStatusKey(const std::string& key)
{
    LauncherWindow::SetStatusKey(key);
}

void LauncherApp::SetProgress(int64_t done, int64_t total)
{
    LauncherWindow::ReportProgress(done, total);
}

std::string LauncherApp::BuiltinText(int index) const
{
    return preferences.Text(static_cast<uint32_t>(index));
}

void LauncherApp::LoadPreferences()
{
    PreferencesStartup startup;
    startup.startedBySteam = StartedBySteam();
    startup.useAngle = options.Get("--useAngle");
    startup.otherLauncherRunning = OtherLauncherRunning();
    preferences.Load(startup);
}

bool LauncherApp::GetPreference(const std::string& name, std::string& value) const
{
    const std::optional<std::string> stored = preferences.Get(name);
    if (!stored)
        return false;
    value = *stored;
    return true;
}

void LauncherApp::SetPreference(const std::string& name, const std::string& value)
{
    preferences.Set(name, value);
}

std::string LauncherApp::DefaultCacheFolder()
{
    return ::DefaultCacheFolder();
}

std::string LauncherApp::DefaultUserFolder()
{
    return ::DefaultUserFolder();
}

uint32_t LauncherApp::CheckGpu()
{
    return RunGraphicsCheck(graphicsMode, [this] { task.RaiseFatal(BuiltinText(kTextNoGraphicsCard), 15, 0); });
}

std::vector<DriverWarningRun> LauncherApp::DriverAgeWarning()
{
    return DriverAgeWarningFor(*this, static_cast<int64_t>(std::time(nullptr)));
}

uint32_t LauncherApp::GetGraphicsMode()
{
    const uint32_t recommended = CheckGpu();
    if (recommended == kGraphicsUnusable)
        return recommended;
    PreferenceAccess access;
    access.get = [this](const std::string& key) { return preferences.Get(key); };
    access.set = [this](const std::string& key, const std::string& value) { preferences.Set(key, value); };
    return RunGetGraphicsMode(recommended, SharedSystemInfo(), access);
}

bool LauncherApp::ClientCloseRequested() const
{
    const ClientLink* link = linkPointer.load();
    return link != nullptr && link->CloseRequested();
}

int32_t LauncherApp::LaunchClient(const std::string& executable, const ArgumentList& arguments,
                                  const std::string&)
{
    return clientProcess.Launch(executable, arguments);
}

bool LauncherApp::ShowUpdateDialog()
{
    // SEAM (self-update): no update dialog yet.
    return false;
}

bool LauncherApp::OtherLauncherRunning() const
{
    return ::OtherInstanceRunning();
}

void LauncherApp::StartClientDownloads()
{
    clientFiles.StartClientDownloads();
}

bool LauncherApp::AllDownloadsDone() const
{
    return clientFiles.AllDownloadsDone();
}

void LauncherApp::DownloadProgress(uint64_t& done, uint64_t& total) const
{
    clientFiles.DownloadProgress(done, total);
}

// ---- ClientHost ----

void LauncherApp::PostToUi(std::function<void()> call)
{
    CallAfter([call = std::move(call)] { call(); });
}

bool LauncherApp::IsUiThread()
{
    return IsMainThread();
}

std::int64_t LauncherApp::NowMs()
{
    using namespace std::chrono;
    static const steady_clock::time_point start = steady_clock::now();
    return duration_cast<milliseconds>(steady_clock::now() - start).count();
}

std::optional<std::string> LauncherApp::GetPreference(const std::string& key)
{
    return preferences.Get(key);
}

long long LauncherApp::ConfigInt(const std::string& key, long long fallback)
{
    std::string value;
    return task.config.FindValue(key, value) ? ConfigStore::ParseInt(value) : fallback;
}

std::array<std::string, 4> LauncherApp::MenuTexts()
{
    return {BuiltinText(kTextOptions), BuiltinText(kTextQuit), BuiltinText(kTextTermsAndConditions),
            BuiltinText(kTextPrivacyPolicy)};
}

std::vector<std::uint8_t> LauncherApp::LoadClientPosition()
{
    wxString text;
    if (!wxConfigBase::Get()->Read("client_position", &text))
        return {};
    ByteBuffer decoded;
    const std::string base64 = text.utf8_string();
    if (!Base64Codec::Instance().DecodeToBuffer(decoded, base64))
        return {};
    const uint8_t* bytes = decoded.Data();
    return std::vector<std::uint8_t>(bytes, bytes + decoded.Position());
}

void LauncherApp::StoreClientPosition(const std::vector<std::uint8_t>& record)
{
    std::string base64;
    Base64Encode(base64, record.data(), record.size());
    wxConfigBase::Get()->Write("client_position", ToWx(base64));
}

bool LauncherApp::SettingExists(const std::string& path)
{
    wxConfigBase* config = wxConfigBase::Get();
    return config->HasGroup(ToWx(path)) || config->HasEntry(ToWx(path));
}

std::optional<long long> LauncherApp::ReadSettingInt(const std::string& path)
{
    long value = 0;
    if (!wxConfigBase::Get()->Read(ToWx(path), &value))
        return std::nullopt;
    return value;
}

void LauncherApp::RaiseFatalError(const std::string& messageKey, unsigned code)
{
    task.RaiseFatal(messageKey, code, 0);
}

void LauncherApp::ShowGraphicsPrompt(bool afterClient)
{
    ::ShowGraphicsPrompt(static_cast<GraphicsPromptHost&>(*this), afterClient);
}

void LauncherApp::ShowOptionsDialog()
{
    // SEAM (options dialog)
}

void LauncherApp::SetDialogAnchor(int x, int y)
{
    anchorX = x;
    anchorY = y;
}

void LauncherApp::OpenUrl(const std::string& url)
{
    if (LacksHttpScheme(url))
        return;
    if (!IsMainThread()) {
        CallAfter([url] { wxLaunchDefaultBrowser(ToWx(url)); });
        return;
    }
    wxLaunchDefaultBrowser(ToWx(url));
}

void LauncherApp::HideLauncherWindow()
{
    LauncherWindow::ShowFromAnyThread(false);
}

void LauncherApp::SetLauncherProgress(int numerator, int denominator)
{
    SetProgress(numerator, denominator);
}

void LauncherApp::ShowLauncherMessage(const std::string& text)
{
    SetProgress(0, 100);
    SetStatusText(text);
    LauncherWindow::ShowFromAnyThread(true);
}

void LauncherApp::CloseLauncherWindow()
{
    if (!IsMainThread()) {
        CallAfter([this] { CloseLauncherWindow(); });
        return;
    }
    windowAlive = false;
    if (LauncherWindow* window = LauncherWindow::Get())
        window->Destroy();
}

bool LauncherApp::ConfirmQuitDialogOpen()
{
    // SEAM (confirm-quit dialog)
    return false;
}

void LauncherApp::OpenConfirmQuitDialog()
{
    // SEAM (confirm-quit dialog)
}

void LauncherApp::BeginFileMoves()
{
    // SEAM (file moves)
}

void LauncherApp::QueueFileMove(const std::string&, const std::string&)
{
    // SEAM (file moves)
}

void LauncherApp::OnFileMoveResult(int, int, const std::string&, const std::string&)
{
    // SEAM (file moves)
}

void LauncherApp::EndFileMoves()
{
    // SEAM (file moves)
}

bool LauncherApp::FileMovesRunning()
{
    // SEAM (file moves)
    return false;
}

// ---- LauncherWindowHost ----

std::optional<std::string> LauncherApp::FindMessage(const std::string& key) const
{
    std::string text;
    if (!task.config.FindMessage(key, text))
        return std::nullopt;
    return text;
}

void LauncherApp::RequestQuit()
{
    if (ClientLink* link = linkPointer.load())
        link->RequestQuit();
    else
        ExitLauncher();
}

// ---- GraphicsPromptHost ----

std::optional<std::string> LauncherApp::GpuDriversUrlFormat() const
{
    std::string value;
    if (!task.config.FindValue("zel_gpu_drivers_url", value))
        return std::nullopt;
    return value;
}

std::optional<std::string> LauncherApp::GetPreference(const std::string& key) const
{
    return preferences.Get(key);
}

int32_t LauncherApp::ClientLoadingPercent() const
{
    const ClientLink* link = linkPointer.load();
    return link != nullptr ? link->LoadingPercent() : 0;
}

uint32_t LauncherApp::ClientProblemCount() const
{
    const ClientLink* link = linkPointer.load();
    return link != nullptr ? static_cast<uint32_t>(link->ProblemsOtherFlag()) : 0;
}

uint32_t LauncherApp::ClientProblemCount2() const
{
    const ClientLink* link = linkPointer.load();
    return link != nullptr ? static_cast<uint32_t>(link->ProblemsFlagOne()) : 0;
}

bool LauncherApp::ClientConfirmSeen() const
{
    const ClientLink* link = linkPointer.load();
    return link != nullptr && link->ConfirmSeen();
}

bool LauncherApp::ClientKillTimerStopped() const
{
    const ClientLink* link = linkPointer.load();
    return link != nullptr && link->KillTimerStopped();
}

std::optional<uint16_t> LauncherApp::ClientHandshakeHeader() const
{
    const ClientLink* link = linkPointer.load();
    if (link == nullptr || link->LinkState() != ClientLink::kReady)
        return std::nullopt;
    return link->HeaderValue(0);
}
