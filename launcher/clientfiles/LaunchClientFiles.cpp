#include "launcher/clientfiles/LaunchClientFiles.h"

#include "launcher/settings/BuiltinText.h"
#include "launcher/settings/InstanceLock.h"
#include "launcher/settings/PreferencesView.h"
#include "libs/platform/ExecutableFile.h"

namespace kv {

LaunchClientFiles::LaunchClientFiles(const ConfigView& config, const PreferencesView& texts,
                                     FatalErrorSink& fatalErrors, Environment environment)
    : config(config), texts(texts), fatalErrors(fatalErrors), environment(std::move(environment)) {}

LaunchClientFiles::~LaunchClientFiles() {
    Stop();
}

std::optional<std::string> LaunchClientFiles::Start(uint32_t binaryCount, int32_t binaryType,
                                                    std::function<void()> onReady) {
    ClientDownloadSettings settings;
    settings.binaryCount = binaryCount;
    settings.binaryType = binaryType;
    settings.launcherFolder = environment.launcherFolder;
    settings.startedBySteam = environment.startedBySteam;
    // Steam's library is taken from the launcher's own folder, whatever the working folder is.
    settings.workingFolder = ExecutableFolder();
    settings.folderErrorText = texts.Text(BuiltinTextId::LoadingConfiguration);
    // On an install folder without locks only the instance lock tells whether
    // another launcher may be saving there. Under Steam no launcher holds a
    // slot, so none can be seen.
    settings.alone = !environment.startedBySteam && !OtherInstanceRunning();
    downloads = std::make_unique<ClientDownloads>(config, fatalErrors, std::move(onReady));
    if (!downloads->Start(settings))
        return std::nullopt;
    return downloads->InstallFolder();
}

bool LaunchClientFiles::AllEnded() const {
    return !downloads || downloads->AllDownloadsDone();
}

void LaunchClientFiles::Progress(uint64_t& done, uint64_t& total) const {
    done = 0;
    total = 0;
    if (downloads)
        downloads->Progress(done, total);
}

void LaunchClientFiles::RequestStop() {
    if (downloads)
        downloads->RequestStop();
}

void LaunchClientFiles::Stop() {
    if (downloads) {
        downloads->RequestStop();
        downloads->Join();
    }
    // The jobs and their transfers go now, while the worker pool still runs.
    downloads.reset();
}

}  // namespace kv
