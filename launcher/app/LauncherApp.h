#pragma once
#include "launcher/app/AppExit.h"
#include "launcher/app/CommandLineOptions.h"
#include "launcher/app/FatalErrorBox.h"
#include "launcher/app/LauncherDialogs.h"
#include "launcher/app/NoFileMoves.h"
#include "launcher/client/ClientLink.h"
#include "launcher/client/ClientPositionSettings.h"
#include "launcher/client/ClientProcess.h"
#include "launcher/clientfiles/LaunchClientFiles.h"
#include "launcher/graphics/GraphicsCheck.h"
#include "launcher/launch/ConfigStore.h"
#include "launcher/launch/LauncherTask.h"
#include "launcher/settings/PreferencesStore.h"
#include "launcher/ui/DialogPlacement.h"
#include "launcher/ui/GraphicsPromptDialog.h"
#include "launcher/ui/LauncherWindowStatus.h"
#include "launcher/ui/WxBrowser.h"
#include "launcher/ui/WxUiThread.h"

#include <wx/app.h>

#include <cstdint>
#include <string>

namespace kv {

// The application object: makes every long-lived part of the launcher, hands
// each the services it needs, starts the launch thread and the client link,
// and ends the launcher with its exit code. No other part knows it.
class LauncherApp : public wxApp {
public:
    LauncherApp();
    ~LauncherApp() override;

    bool OnInit() override;
    int OnRun() override;
    int OnExit() override;

    // The name of the UI library's configuration for an instance slot.
    static std::string ConfigName(int32_t slot);
    // The process status a code shows as on Linux: its low 8 bits (-1 is 255).
    static int ProcessStatus(int32_t code);
    // The text of the fatal error of a launcher whose loading window cannot be
    // made (its skin is missing or broken): without the window the launch would
    // never run.
    static constexpr const char* kNoWindowText = "Error: the launcher window could not be created.";
    // How long the end of the launcher waits for a client that still runs.
    static constexpr int kClientExitWaitMs = 3000;

private:
    void CreateConfig();
    void ParseArguments();
    LauncherWindow::Services WindowServices();
    // Destroys the loading window and the open dialogs (the launcher's end).
    void CloseWindows();

    // The parts refer to each other by reference: a part may be handed one made
    // after it, and none calls another while they are being made.
    int32_t instanceSlot = -1;
    bool toolkitGlSwitchedOff = false;  // GTK's GL probe switched off for its start-up
    CommandLineOptions options;
    LaunchSettings launchSettings;  // filled by OnInit, before the launch runs
    ConfigStore config;
    PreferencesStore preferences;
    WxUiThread ui;
    WxBrowser browser{ui};
    LauncherWindowStatus window{ui};
    AppExit appExit{ui, [this] { CloseWindows(); }};
    FatalErrorBox errorBox{ui, config, preferences, appExit, [this] { return placement.Parent(); }};
    DialogPlacement placement{clientLink};
    GraphicsCheck graphics{preferences, config, task};
    GraphicsPromptDialog::Services promptServices{ui,         config,  preferences, graphics,
                                                  clientLink, appExit, browser,     placement};
    LauncherDialogs dialogs{ui, config, preferences, appExit, placement, promptServices};
    NoFileMoves fileMoves;
    ClientPositionSettings positions;
    ClientProcess clientProcess;
    ClientLink clientLink;
    LaunchClientFiles clientFiles;
    LauncherTask task{launchSettings, LaunchServices{config, preferences, window, graphics, errorBox, appExit,
                                                     clientProcess, clientLink, dialogs, clientFiles}};
};

}  // namespace kv
