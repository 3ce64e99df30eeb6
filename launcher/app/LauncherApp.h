#pragma once
#include "launcher/app/AppExit.h"
#include "launcher/app/CommandLineOptions.h"
#include "launcher/app/FatalErrorBox.h"
#include "launcher/app/LateClientLink.h"
#include "launcher/app/LateLaunch.h"
#include "launcher/app/LauncherDialogs.h"
#include "launcher/app/OpenDialogs.h"
#include "launcher/app/SessionEnd.h"
#include "launcher/app/StartupPolicy.h"
#include "launcher/app/UiSettingsFile.h"
#include "launcher/client/ClientFileMoves.h"
#include "launcher/client/ClientLink.h"
#include "launcher/client/ClientPositionSettings.h"
#include "launcher/client/ClientProcess.h"
#include "launcher/clientfiles/LaunchClientFiles.h"
#include "launcher/config/ConfigDocument.h"
#include "launcher/graphics/GraphicsCheck.h"
#include "launcher/launch/LauncherTask.h"
#include "launcher/settings/DefaultFolders.h"
#include "launcher/settings/InstanceLock.h"
#include "launcher/settings/PreferencesStore.h"
#include "launcher/ui/DialogPlacement.h"
#include "launcher/ui/GraphicsPromptDialog.h"
#include "launcher/ui/LauncherWindowStatus.h"
#include "launcher/ui/MovingFilesProgress.h"
#include "launcher/ui/WxBrowser.h"
#include "launcher/ui/WxUiThread.h"
#include "launcher/update/LauncherUpdate.h"
#include "launcher/update/UpdateAnswer.h"
#include "launcher/update/UpdateMessage.h"
#include "libs/errors/AppErrorHandler.h"
#include "libs/errors/Logger.h"
#include "libs/platform/CurrentProcess.h"
#include "libs/platform/ExecutableFile.h"
#include "libs/platform/ToolkitGl.h"

#include <wx/app.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kv {

// The application object: makes every long-lived part of the launcher, hands
// each the services it needs, starts the launch thread and the client link,
// and ends the launcher with its exit code. No other part knows it.
class LauncherApp : public wxApp {
public:
    LauncherApp();
    ~LauncherApp() override;

    // The toolkit's start; when it cannot open the display, says so on the
    // standard error (the UI library's own word is silenced with its logging)
    // and the launcher ends with 255.
    bool Initialize(int& argc, wxChar** argv) override;
    bool OnInit() override;
    int OnRun() override;
    int OnExit() override;
    // Left to right, as the UI library's own answer always is here: the
    // launcher words its texts itself and never changes the library's locale
    // from its generic "C" one. The library would look the answer up in its
    // table of languages, which it builds for that on the first window (2 ms).
    wxLayoutDirection GetLayoutDirection() const override { return wxLayout_LeftToRight; }

    // The name of the UI library's configuration for an instance slot.
    static std::string ConfigName(int32_t slot);
    // The line for a display that could not be opened, naming what the
    // environment asked for (either value may be null: not set).
    static std::string NoDisplayText(const char* display, const char* waylandDisplay);
    // The text of the fatal error of a launcher whose loading window cannot be
    // made (its skin is missing or broken): without the window the launch would
    // never run.
    static constexpr const char* kNoWindowText = "Error: the launcher window could not be created.";
    // How long the end of the launcher waits for the client-wait thread once
    // the kill timer has ended the client.
    static constexpr int kClientExitWaitMs = 3000;
    // How long the end of the launcher waits for a client that has not
    // connected (or whose handshake was not answered), and so cannot be told
    // to close: a client that has not opened its pipes half a minute after the
    // launcher closed never will, and an invisible launcher should not linger
    // longer. It is then left running on its own. A client that was told to
    // close is waited for until it ends (the kill timer ends one that does not).
    static constexpr int kUnreadyClientWaitMs = 30000;

private:
    bool StartedBySteam() const { return startup.StartedBySteam(); }
    void ParseArguments();
    // The launch thread and the client's link, once the window is up.
    void StartLaunch();
    // Makes the client's pipes: a folder for them that cannot be made or is
    // not this user's alone, or pipes that cannot be made in it, is a fatal
    // error with its path and the reason.
    void OpenPipes();
    LauncherWindow::Services WindowServices();
    // Destroys the loading window and the open dialogs (the launcher's end).
    void CloseWindows();
    // The end of the player's session: the Close path, with no box or dialog
    // holding it back.
    void EndSession();
    // The launcher's end has begun, so no further box is shown: it exits, it
    // has asked its client to close, or its client has ended and the end is
    // being decided. Any thread.
    bool EndBegun() const;
    // The end waits for a running client with its link still open.
    void WaitForClientAtEnd();
    // What a launcher ended at once must not leave behind: its socket files
    // and their lock file.
    void RemoveOwnServerFiles();

    // Before GTK starts and before any thread (Steam's too): the loading
    // window needs no GL, and GTK's probe for it costs start time and memory.
    bool toolkitGlSwitchedOff = SwitchOffToolkitGl();
    // Made next and gone last: fatal errors of every other part, in their
    // construction and destruction too, are the application's.
    AppErrorHandler errorHandler{Logger::Instance()};
    // Steam comes next: the parts below ask for the default folders, which
    // Steam's install folder replaces.
    StartupPolicy startup{ExecutableFolder()};

    // The parts, each made after everything it is handed. Of the parts that
    // need each other, the one made first is handed a late binding that the
    // constructor binds before anything runs: the launch task (made last) and
    // the client link, through the two below, and the dialogs' forms.
    int32_t instanceSlot = -1;
    CommandLineOptions options;
    LaunchSettings launchSettings;  // filled by OnInit, before the launch runs
    UpdateSettings updateSettings;  // likewise
    ConfigDocument configDocument;  // filled by the launch alone
    const ConfigView& config = configDocument.View();
    PreferencesStore preferences;
    WxUiThread ui;
    WxBrowser browser{ui};
    LauncherWindowStatus window{ui};
    OpenDialogs openDialogs;
    AppExit appExit{ui, [this] { CloseWindows(); }};
    ClientPositionSettings positions;
    LateLaunch launch;
    LateClientLink link;
    DialogPlacement placement{link};
    FatalErrorBox errorBox{ui, config, preferences, appExit, [this] { return placement.Parent(); }};
    LauncherDialogs dialogs{ui, config, preferences, appExit, placement, [this] { return EndBegun(); }};
    ClientProcess clientProcess{
        ClientProcessServices{ui, config, preferences, window, appExit, dialogs, link, StartedBySteam()}};
    MovingFilesProgress moveProgress{MovingFilesDialog::Services{config, placement, link, openDialogs.movingFiles}};
    ClientFileMoves fileMoves{config, dialogs, moveProgress};
    ClientLink clientLink{ClientLinkServices{ui, config, preferences, launch, window, appExit, dialogs, browser,
                                             fileMoves, positions, clientProcess, DefaultCacheFolder(),
                                             DefaultUserFolder(), StartedBySteam()},
                          CurrentProcessId()};
    GraphicsCheck graphics{preferences, config, launch};
    GraphicsPromptDialog::Services promptServices{
        ui, config, preferences, graphics, clientLink.View(), appExit, browser, placement, openDialogs.graphicsPrompt};
    ConfirmQuitDialog::Services confirmQuitServices{config, preferences, placement, clientLink.Quit(),
                                                    openDialogs.confirmQuit};
    OptionsDialog::Services optionsServices{config,
                                            preferences,
                                            graphics,
                                            launch,
                                            clientLink.View(),
                                            clientLink.Requests(),
                                            clientLink.Quit(),
                                            dialogs,
                                            fileMoves,
                                            placement,
                                            openDialogs.options,
                                            [] { return OtherInstanceRunning(); }};
    UpdateAnswer updateAnswer;
    UpdateDialog::Services updateServices{
        ui,           config, preferences, browser, placement, openDialogs.update, updateAnswer, DefaultChangeLogUrl(),
        std::string()};
    LauncherDialogs::Forms dialogForms{promptServices, confirmQuitServices, optionsServices, updateServices};
    LaunchClientFiles clientFiles{config, preferences, launch,
                                  LaunchClientFiles::Environment{LauncherFolder(), StartedBySteam()}};
    LauncherUpdate update{updateSettings, UpdateServices{config, preferences, window, dialogs, appExit, updateAnswer}};
    LauncherTask task{launchSettings, LaunchServices{configDocument, config, preferences, window, graphics, errorBox,
                                                     appExit, clientProcess, clientLink.View(), clientFiles, update}};
    UiSettingsFile uiSettings;  // opened by the constructor
    // Made last and gone first: its thread reaches the parts above.
    std::vector<std::string> ownServerFiles;  // fixed by OnInit, before the signals are read
    SessionEnd sessionEnd{SessionEnd::Services{ui, [this] { EndSession(); }, [this] { uiSettings.Store(); },
                                               [this] { RemoveOwnServerFiles(); }}};
};

}  // namespace kv
