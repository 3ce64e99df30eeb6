#include "launcher/update/LauncherUpdate.h"

#include "launcher/config/ConfigView.h"
#include "launcher/config/LauncherVersion.h"
#include "launcher/services/LauncherExit.h"
#include "launcher/services/LauncherStatus.h"
#include "launcher/services/PlayerDialogs.h"
#include "launcher/settings/BuiltinText.h"
#include "launcher/settings/PreferencesView.h"
#include "launcher/update/UpdateRules.h"
#include "libs/files/FileSystem.h"
#include "libs/files/Path.h"
#include "libs/files/TempFile.h"
#include "libs/http/HttpRequest.h"
#include "libs/platform/FileDescriptor.h"
#include "libs/platform/PathEntry.h"

#include <algorithm>
#include <chrono>
#include <string_view>

namespace kv {

namespace {

constexpr const char* kSetupContentType = "application/octet-stream";
// Only the player may run or replace the setup program.
constexpr uint32_t kSetupPermissions = 0700;

}  // namespace

LauncherUpdate::LauncherUpdate(const UpdateSettings& settings, UpdateServices services)
    : settings(settings), services(services) {}

LauncherUpdate::~LauncherUpdate() = default;

bool LauncherUpdate::Offered(const std::string& documentUrl) const {
    const ConfigView& config = services.config;
    // Only the maker's own document, fetched over https, may lead to running a
    // setup program.
    return IsNewerLauncher(config.LauncherVersion(), config.LauncherSubVersion()) &&
           DocumentMayOfferUpdate(documentUrl);
}

void LauncherUpdate::ClearEarlierUpdate() {
    const std::string folder = UpdateFolder();
    ErrorPair ignored;
    RemoveFile(JoinPath(folder, kSetupFileName), &ignored);
    RemoveEmptyDirectory(folder);
}

std::string LauncherUpdate::UpdateFolder() const {
    return JoinPath(JoinPath(settings.defaultCacheFolder, "launcher"), "update");
}

LaunchState LauncherUpdate::Step(LaunchState state) {
    switch (state) {
    case LaunchState::OfferUpdate: return Offer();
    case LaunchState::StartSetupDownload: return StartDownload();
    case LaunchState::PollSetupDownload: return PollDownload();
    case LaunchState::SaveSetup: return Save();
    case LaunchState::RunSetup: return RunSetup();
    case LaunchState::WaitForSetup: return WaitForSetup();
    default: return state;  // not a state of the update
    }
}

void LauncherUpdate::ShowProgress(int64_t done, int64_t total) {
    if (services.window.WindowExists())
        services.window.SetProgress(done, total);
}

LaunchState LauncherUpdate::Offer() {
    if (!offerOpen)
        return LaunchState::OfferUpdate;  // offered once a run: the state stays
    offerOpen = false;
    services.answer.Clear();
    if (!services.dialogs.ShowUpdate())
        return LaunchState::CheckFolders;
    const std::optional<UpdateChoice> choice = services.answer.Wait();
    if (choice == UpdateChoice::Install)
        return LaunchState::StartSetupDownload;
    // No answer: woken by Stop, the launcher is ending anyway.
    if (choice)
        services.exit.Exit();
    return LaunchState::Finished;
}

LaunchState LauncherUpdate::StartDownload() {
    ShowProgress(0, 100);
    services.window.SetStatusText(services.texts.Text(BuiltinTextId::DownloadingUpdate));
    const SetupSource source = ChooseSetupSource(services.config.LauncherDownloadUrl(), settings.setupDefaultUrl);
    switch (source.kind) {
    case SetupSourceKind::LocalFile:
        // Never through a link, and only a plain file.
        if (KindOfEntry(source.location) != PathKind::RegularFile)
            return LaunchState::CheckFolders;
        setupPath = source.location;
        return LaunchState::RunSetup;
    case SetupSourceKind::Download:
        request = std::make_shared<HttpRequest>();
        request->totalTimeout = 0;
        request->maxBodyBytes = settings.setupMaxBytes;
        request->caFile = settings.trustedCertificates;
        request->Start(source.location.c_str(), "");
        return LaunchState::PollSetupDownload;
    case SetupSourceKind::Refused: break;
    }
    return LaunchState::CheckFolders;
}

LaunchState LauncherUpdate::PollDownload() {
    switch (request->State()) {
    case RequestState::Running: {
        // The bar moves only when the share does: this step comes round every few milliseconds.
        if (const uint64_t expected = request->BytesExpected(); expected != 0) {
            const auto share = static_cast<int64_t>(request->BytesReceived() * 9500 / expected);
            if (share != shownShare) {
                shownShare = share;
                ShowProgress(share, 10000);
            }
        }
        request->Wait(std::chrono::milliseconds(kWaitMs));  // ends early when the transfer does
        return LaunchState::PollSetupDownload;
    }
    case RequestState::Done:
        ShowProgress(95, 100);
        // A body over the limit has already failed the transfer.
        if (request->ContentType() == kSetupContentType)
            return LaunchState::SaveSetup;
        request.reset();
        return LaunchState::CheckFolders;
    case RequestState::Failed: request.reset(); return LaunchState::CheckFolders;
    case RequestState::Idle: break;
    }
    return LaunchState::PollSetupDownload;
}

LaunchState LauncherUpdate::Save() {
    const std::string folder = UpdateFolder();
    if (!CreateDirectories(folder)) {
        request.reset();
        return LaunchState::CheckFolders;
    }
    const bool written = WriteSetupProgram(folder);
    request.reset();
    if (!written) {
        ClearEarlierUpdate();  // nothing of this run's file stays, nor one from before
        return LaunchState::CheckFolders;
    }
    setupPath = JoinPath(folder, kSetupFileName);
    return LaunchState::RunSetup;
}

bool LauncherUpdate::WriteSetupProgram(const std::string& folder) {
    // Written beside its place and renamed into it whole, so a cut-short write
    // never leaves a setup program that could be started.
    TempFile file(JoinPath(folder, kSetupFileName));
    if (!file.IsOpen() || !SetDescriptorPermissions(file.Descriptor(), kSetupPermissions))
        return false;
    const std::vector<uint8_t>& body = request->Body();
    const size_t total = body.size();
    for (size_t written = 0; written < total;) {
        const size_t chunk = std::min(kChunkBytes, total - written);
        if (!file.WriteAll(std::string_view(reinterpret_cast<const char*>(body.data()) + written, chunk)))
            return false;
        written += chunk;
        ShowProgress(static_cast<int64_t>(9500 + written * 500 / total), 10000);
    }
    return file.Commit(true);
}

LaunchState LauncherUpdate::RunSetup() {
    ShowProgress(0, 100);
    services.window.SetStatusText(services.texts.Text(BuiltinTextId::InstallingUpdate));
    // The installer is started by path with the switches as separate arguments;
    // its own folder is its working folder.
    return setupProcess.Start(setupPath, SetupArguments(), false, ParentPath(setupPath)) == 0
               ? LaunchState::WaitForSetup
               : LaunchState::CheckFolders;
}

LaunchState LauncherUpdate::WaitForSetup() {
    // Bounded, so the launch thread sees its stop flag: a launcher that ends
    // now leaves the setup program running.
    if (!setupProcess.WaitFor(std::chrono::milliseconds(kWaitMs)))
        return LaunchState::WaitForSetup;
    setupProcess.Wait();  // reaps it; its exit code is not examined
    setupProcess.Close();
    return LaunchState::CheckFolders;
}

void LauncherUpdate::CancelDownload() {
    if (request && request->State() == RequestState::Running)
        request->Cancel();
}

void LauncherUpdate::Stop() {
    services.answer.Stop();
}

}  // namespace kv
