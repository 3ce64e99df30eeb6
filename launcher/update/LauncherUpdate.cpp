#include "launcher/update/LauncherUpdate.h"

#include "launcher/config/ConfigView.h"
#include "launcher/config/LauncherVersion.h"
#include "launcher/services/LauncherExit.h"
#include "launcher/services/LauncherStatus.h"
#include "launcher/services/PlayerDialogs.h"
#include "launcher/settings/BuiltinText.h"
#include "launcher/settings/PreferencesView.h"
#include "launcher/update/SetupFileSink.h"
#include "launcher/update/UpdateRules.h"
#include "libs/files/FileSystem.h"
#include "libs/files/Path.h"
#include "libs/http/HttpRequest.h"
#include "libs/platform/PathEntry.h"

#include <chrono>

namespace kv {

LauncherUpdate::LauncherUpdate(const UpdateSettings& settings, UpdateServices services)
    : settings(settings), services(services) {}

LauncherUpdate::~LauncherUpdate() {
    DropDownload();
}

bool LauncherUpdate::Offered(const std::vector<std::string>& documentHops) const {
    const ConfigView& config = services.config;
    // Only the maker's own document, fetched over https all the way, may lead
    // to running a setup program.
    return IsNewerLauncher(config.LauncherVersion(), config.LauncherSubVersion()) && CameOverMakersHttps(documentHops);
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
        setupFile = std::make_unique<SetupFileSink>(JoinPath(UpdateFolder(), kSetupFileName));
        request = std::make_shared<HttpRequest>();
        request->settings.totalTimeout = 0;
        request->settings.maxBodyBytes = settings.setupMaxBytes;
        request->settings.caFile = settings.trustedCertificates;
        // Never a step off the maker's https servers, not even to ask.
        request->mayFollow = IsMakersHttpsUrl;
        request->bodySink = setupFile.get();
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
        // A body over the limit has already failed the transfer. What came
        // from elsewhere than the maker's https servers is never kept.
        if (request->ContentType() == kSetupContentType && CameOverMakersHttps(request->Hops()))
            return LaunchState::SaveSetup;
        DropDownload();
        return LaunchState::CheckFolders;
    case RequestState::Failed: DropDownload(); return LaunchState::CheckFolders;
    case RequestState::Idle: break;
    }
    return LaunchState::PollSetupDownload;
}

LaunchState LauncherUpdate::Save() {
    request.reset();  // the transfer has ended: nothing writes to the file any more
    const bool written = setupFile->Commit();
    setupFile.reset();
    if (!written) {
        ClearEarlierUpdate();  // nothing of this run's file stays, nor one from before
        return LaunchState::CheckFolders;
    }
    ShowProgress(10000, 10000);
    setupPath = JoinPath(UpdateFolder(), kSetupFileName);
    return LaunchState::RunSetup;
}

void LauncherUpdate::DropDownload() {
    request.reset();    // first: its transfer writes into the file
    setupFile.reset();  // takes its temporary file with it
    RemoveEmptyDirectory(UpdateFolder());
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
