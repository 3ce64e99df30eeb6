// The options dialog on a real X server, clicked as a player would: when it
// opens, what it shows, what OK stores and sends, and that Cancel and the close
// box store nothing.
#include "launcher/config/ConfigDocument.h"
#include "launcher/settings/DefaultFolders.h"
#include "launcher/settings/PreferencesStore.h"
#include "launcher/ui/DialogPlacement.h"
#include "launcher/ui/OptionsDialog.h"
#include "libs/files/FileSystem.h"

#include "UiTestSupport.h"
#include "support/TempDir.h"
#include "support/fakes/CallLog.h"
#include "support/fakes/FakeClientLink.h"
#include "support/fakes/FakeLaunchView.h"
#include "support/fakes/FixedGraphics.h"
#include "support/fakes/RecordingClientRequests.h"
#include "support/fakes/RecordingDialogs.h"
#include "support/fakes/RecordingFileMoves.h"
#include "support/fakes/RecordingQuitAnswers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/arrstr.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/evtloop.h>
#include <wx/combobox.h>
#include <wx/filepicker.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

namespace kv {

// Drives the options dialog on a real display as a player would, using wxWidgets and GoogleTest,
// with fakes in place of the client link, client requests, quit answers, message boxes, file moves
// and graphics. The fixture points the XDG data and config homes at a temporary folder and parses
// a small message configuration. Each test opens the dialog through ShowOptionsDialog, finds
// controls by id or by name and creation order, and acts on them with simulated clicks or typed
// text. It then checks what the preferences store holds and what the CallLog recorded as sent to
// the client. The shared DialogSlot tells whether a dialog is open, and tests wait for it to empty
// after each close.
bool UiTestNeedsDisplay() {
    return true;
}

namespace {

// Messages the dialog reads. The four langN entries give the language box its four items. The %s
// in the automatic label is filled with the current mode's name, so the Compatibility mode set in
// SetUp shows "Automatic (Compatible)".
const char* kConfiguration = "msg=options=Game options\n"
                             "msg=language=Language\n"
                             "msg=lang0=English\nmsg=lang1=Deutsch\nmsg=lang2=Francais\nmsg=lang3=Portugues\n"
                             "msg=zel_dialog_graphics_mode=Graphics\n"
                             "msg=zel_dialog_graphics_auto=Automatic (%s)\n"
                             "msg=zel_dialog_graphics_normal=Normal\n"
                             "msg=zel_dialog_graphics_compat=Compatible\n"
                             "msg=zel_not_enough_space=Not enough space\n";

// Returns what PumpUntil returns. Tests wrap it in ASSERT_TRUE where the condition must come true,
// and ignore the result where the EXPECTs that follow already report a failure.
bool WaitFor(const std::function<bool()>& condition) {
    return PumpUntil(condition);
}

class OptionsDialogGuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The homes are set before ResetDefaultFoldersForTesting so the default folders are worked
        // out again under the temporary home; the final 1 lets setenv overwrite any value already
        // there.
        setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        ResetDefaultFoldersForTesting();
        config.Parse(kConfiguration);
        // The mode the automatic label names, as the ShowsTheStoredChoices test shows.
        graphics.mode = GraphicsMode::Compatibility;
        // A state at which the dialog opens, as every test using OpenAndShow relies on; the first
        // test overrides it per case.
        launch.launchState = LaunchState::StartClient;
        // A ready link is the case where OK sends folder moves; OkWithNewFolders switches it to
        // Handshake to see the other branch.
        link.facts.state = ClientLinkFacts::State::Ready;
    }
    void TearDown() override {
        // A dialog left open by a failed assertion is destroyed here, and the wait below keeps it
        // from still being in the slot when the next test starts.
        if (OptionsDialog* open = openDialog.Current())
            open->Destroy();
        WaitFor([this] { return openDialog.Current() == nullptr; });
        // The variables are unset before the reset so the default folders are no longer worked out
        // under this test's temporary home.
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_CONFIG_HOME");
        ResetDefaultFoldersForTesting();
    }
    OptionsDialog* OpenAndShow() {
        // On a refused open the slot stays empty and null is returned at once; otherwise the wait
        // until the dialog is on screen lets simulated clicks land on it.
        ShowOptionsDialog(services);
        OptionsDialog* dialog = openDialog.Current();
        if (dialog)
            WaitFor([dialog] { return dialog->IsShownOnScreen(); });
        return dialog;
    }
    template <typename T>
    T* Control(int id) {
        // Needs an open dialog. wxDynamicCast gives null when the window with that id is of
        // another class.
        return wxDynamicCast(openDialog.Current()->FindWindow(id), T);
    }
    // The control of that name and class made n-th (from 0).
    template <typename T>
    T* Nth(const char* name, int n) {
        // Children come in creation order. Thanks to short-circuiting, n is counted down only for
        // children that match both name and class, so Nth<wxCheckBox>("check", 2) skips the first
        // two matching boxes and returns the third.
        for (wxWindow* child : openDialog.Current()->GetChildren())
            if (child->GetName() == name && wxDynamicCast(child, T) && n-- == 0)
                return wxDynamicCast(child, T);
        return nullptr;
    }
    // The language box is the first combo box the dialog makes and the graphics box the second, so
    // these depend on the dialog's creation order.
    wxComboBox* LanguageBox() { return Nth<wxComboBox>("comboBox", 0); }
    wxComboBox* GraphicsBox() { return Nth<wxComboBox>("comboBox", 1); }
    wxDirPickerCtrl* CachePicker() { return Control<wxDirPickerCtrl>(OptionsDialog::kCachePickerId); }
    wxDirPickerCtrl* UserPicker() { return Control<wxDirPickerCtrl>(OptionsDialog::kUserPickerId); }
    // The error line: the static text in red, without the line breaks its
    // wrapping put in.
    wxString ErrorLine() {
        // The error line is found by its dark red colour. "(none)" tells a missing line apart from
        // an empty error text, which returns "".
        for (wxWindow* child : openDialog.Current()->GetChildren())
            if (child->GetName() == "staticText" && child->GetForegroundColour() == wxColour(146, 0, 0)) {
                wxString text = child->GetLabel();
                text.Replace("\n", " ");
                return text;
            }
        return "(none)";
    }
    bool OkEnabled() { return openDialog.Current()->FindWindow(wxID_OK)->IsEnabled(); }
    // A path typed over the picker's text: the picker reports the change.
    void Pick(wxDirPickerCtrl* picker, const std::string& path) {
        // Yield runs the pending events so the dialog's check of the new path is done before the
        // next assertion; passing true means a yield already in progress is not an error.
        picker->GetTextCtrl()->SetValue(wxString::FromUTF8(path));
        wxTheApp->Yield(true);
    }
    void ClickAndWaitClosed(int id) {
        // The click is simulated at the button's centre. A failed wait ends only this helper,
        // since gtest's ASSERT returns from the function it is in.
        ClickCentre(openDialog.Current()->FindWindow(id));
        ASSERT_TRUE(WaitFor([this] { return openDialog.Current() == nullptr; }));
    }
    // Counts exact matches only, so callers build the full message text, including its arguments.
    size_t Count(const std::string& message) const { return static_cast<size_t>(sentToClient.Count(message)); }
    // "(absent)" tells a missing key apart from a key stored with an empty value.
    std::string Stored(const char* key) const { return preferences.Get(key).value_or("(absent)"); }

    // Serves as the XDG home for the default folders and as the parent of every folder the tests
    // pick.
    TempDir home;
    TempDir preferencesDir;
    // The preferences file lives in its own temporary folder, outside the home whose folders the
    // tests create and remove.
    PreferencesStore preferences{preferencesDir / "preferences.cfg"};
    ConfigDocument config;
    FixedGraphics graphics;
    FakeLaunchView launch;
    FakeClientLink link;
    CallLog sentToClient;  // what the client is sent, in order
    // Requests and quit answers both write into sentToClient, so it must be declared, and so
    // constructed, before them.
    RecordingClientRequests requests{sentToClient};
    RecordingQuitAnswers quitAnswers{sentToClient};
    RecordingDialogs dialogs;
    RecordingFileMoves moves;
    // Read by the lambda in services each time the dialog asks, so a test can flip it between
    // calls.
    bool otherLauncher = false;
    DialogPlacement placement{link};
    DialogSlot<OptionsDialog> openDialog;
    // Members are constructed in declaration order, so everything bound here by reference already
    // exists when services is made.
    OptionsDialog::Services services{config.View(), preferences, graphics,    launch,
                                     link,          requests,    quitAnswers, dialogs,
                                     moves,         placement,   openDialog,  [this] {
            return otherLauncher; }};
};

}  // namespace

TEST_F(OptionsDialogGuiTest, OpensOnlyOnceTheLaunchHasReachedItsFolderCheck) {
    // Each state is paired with whether the dialog may open in it.
    struct {
        LaunchState state;
        bool opens;
    } cases[] = {{LaunchState::LoadPreferences, false},
                 {LaunchState::PollConfigRequest, false},
                 {LaunchState::CheckFolders, true},
                 {LaunchState::Finished, true}};
    for (const auto& c : cases) {
        launch.launchState = c.state;
        ShowOptionsDialog(services);
        OptionsDialog* dialog = openDialog.Current();
        // The state is streamed as a number so a failing case can be told apart.
        EXPECT_EQ(dialog != nullptr, c.opens) << static_cast<int>(c.state);
        if (dialog)
            dialog->Destroy();
        ASSERT_TRUE(WaitFor([this] { return openDialog.Current() == nullptr; }));
    }
    // A refusal in an early launch state shows no error box, unlike the refusals in the next test.
    EXPECT_TRUE(dialogs.Errors().empty());
}

TEST_F(OptionsDialogGuiTest, RefusesWhileAnotherLauncherRunsOrFilesMove) {
    // The two refusals run one after the other, and each records its own error box in order.
    otherLauncher = true;
    ShowOptionsDialog(services);
    otherLauncher = false;
    moves.running = true;
    ShowOptionsDialog(services);
    EXPECT_EQ(openDialog.Current(), nullptr);
    EXPECT_EQ(dialogs.Errors(),
              (std::vector<std::string>{"zel_single_instance_options",
                                        "Please wait for previous folder location changes to finish."}));
}

TEST_F(OptionsDialogGuiTest, OpensOnceAndAsksForTheFolderSizes) {
    OptionsDialog* dialog = OpenAndShow();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetTitle(), "Game options");
    EXPECT_EQ(sentToClient.Entries(), std::vector<std::string>{"Client.FolderSizesWanted"});
    // The position serves as a marker: a second call that made or placed the dialog again would
    // change it.
    dialog->Move(7, 9);
    ShowOptionsDialog(services);
    EXPECT_EQ(openDialog.Current(), dialog);
    EXPECT_EQ(dialog->GetPosition(), wxPoint(7, 9)) << "neither made again nor placed again";
    // The second call asks the client for folder sizes no second time.
    EXPECT_EQ(sentToClient.Entries(), std::vector<std::string>{"Client.FolderSizesWanted"});
}

TEST_F(OptionsDialogGuiTest, ShowsTheStoredChoices) {
    config.Parse(std::string(kConfiguration) + "console=1\n");
    const std::string cache = home / ".local/cache", user = home / "user";
    // Only the cache folder exists on disk; the picker shows the stored user folder even though it
    // has not been made.
    CreateDirectories(cache);
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{{"Language", "2"},
                                                                                     {"compatibility", "false"},
                                                                                     {"confirm_quit", "0"},
                                                                                     {"dont_ask_graphics", "1"},
                                                                                     {"console_persistence", "1"},
                                                                                     {"cache_folder", cache},
                                                                                     {"user_folder", user}})
        preferences.Set(key, value);
    ASSERT_NE(OpenAndShow(), nullptr);
    EXPECT_EQ(LanguageBox()->GetCount(), 4u);
    EXPECT_EQ(LanguageBox()->GetSelection(), 2);
    ASSERT_EQ(GraphicsBox()->GetCount(), 3u);
    EXPECT_EQ(GraphicsBox()->GetString(0), "Automatic (Compatible)");
    // Stored "false" for compatibility selects the second item; the same mapping is checked the
    // other way round in OkWithAGraphicsChangeStoresTheMode.
    EXPECT_EQ(GraphicsBox()->GetSelection(), 1);
    EXPECT_EQ(CachePicker()->GetPath(), cache);
    EXPECT_EQ(UserPicker()->GetPath(), user);
    EXPECT_EQ(CachePicker()->GetTextCtrl()->GetValue(), cache) << "shown";
    // The move-files box is checked although no preference for it is stored.
    EXPECT_TRUE(Control<wxCheckBox>(OptionsDialog::kMoveFilesId)->GetValue());
    EXPECT_FALSE(Control<wxCheckBox>(OptionsDialog::kConfirmQuitId)->GetValue());
    wxCheckBox* prompt = Nth<wxCheckBox>("check", 2);
    wxCheckBox* console = Nth<wxCheckBox>("check", 3);
    ASSERT_NE(console, nullptr);
    // Stored dont_ask_graphics "1" shows this box unchecked, so the box means the opposite of the
    // stored key.
    EXPECT_FALSE(prompt->GetValue());
    EXPECT_TRUE(console->GetValue());
    EXPECT_EQ(ErrorLine(), "");
    EXPECT_TRUE(OkEnabled());
}

TEST_F(OptionsDialogGuiTest, WithoutStoredChoicesShowsTheDefaults) {
    ASSERT_NE(OpenAndShow(), nullptr);
    EXPECT_EQ(GraphicsBox()->GetSelection(), 0);
    EXPECT_EQ(CachePicker()->GetPath(), DefaultCacheFolder());
    EXPECT_EQ(UserPicker()->GetPath(), DefaultUserFolder());
    // Opening the dialog already stores the default folders when none are stored, before any OK.
    EXPECT_EQ(Stored("cache_folder"), DefaultCacheFolder()) << "stored when absent";
    EXPECT_EQ(Stored("user_folder"), DefaultUserFolder());
    EXPECT_TRUE(Control<wxCheckBox>(OptionsDialog::kConfirmQuitId)->GetValue());
    EXPECT_TRUE(Nth<wxCheckBox>("check", 2)->GetValue());
    EXPECT_EQ(Nth<wxCheckBox>("check", 3), nullptr) << "no console in the configuration";
}

TEST_F(OptionsDialogGuiTest, AFailedPickIsShownUntilBothPickersAreGood) {
    ASSERT_NE(OpenAndShow(), nullptr);
    // A relative path is refused with the text of EINVAL.
    const std::string invalid = std::strerror(EINVAL);
    Pick(CachePicker(), "relative/nowhere");
    EXPECT_EQ(ErrorLine(), invalid);
    EXPECT_FALSE(OkEnabled());
    // The other picker's good pick shows the first one's error again.
    Pick(UserPicker(), home / "new-user");
    EXPECT_EQ(ErrorLine(), invalid);
    EXPECT_FALSE(OkEnabled());
    // The check probes the folder by making it and removes it again, so a pick alone leaves
    // nothing on disk.
    EXPECT_FALSE(PathExists(home / "new-user")) << "the probe's folder is removed again";
    Pick(CachePicker(), home / "new-cache");
    EXPECT_EQ(ErrorLine(), "");
    EXPECT_TRUE(OkEnabled());
    // One FolderSizesWanted on opening plus one for each of the three picks gives 4.
    EXPECT_EQ(sentToClient.Count("Client.FolderSizesWanted"), 4) << "once on opening, once per pick";
}

TEST_F(OptionsDialogGuiTest, NotEnoughRoomOnAnotherVolumeKeepsOkAsItWas) {
    // Paths through "other-volume" are on another volume, with 10 bytes free.
    services.space = VolumeSpace{
        [](const std::string& path) { return path.find("other-volume") == std::string::npos ? 1u : 2u; },
        [](const std::string&) { return uint64_t{10}; }};
    // 11 bytes of cache do not fit into 10 free bytes, so only a pick on the other volume lacks
    // space; on the same volume nothing needs room.
    requests.cacheBytes = 11;
    ASSERT_NE(OpenAndShow(), nullptr);
    // Kept so that after the refused OK the stored folder can be compared with the one shown on
    // opening.
    const std::string cache = CachePicker()->GetPath().utf8_string();
    Pick(CachePicker(), home / "same-volume");
    EXPECT_EQ(ErrorLine(), "");
    Pick(CachePicker(), home / "other-volume");
    EXPECT_EQ(ErrorLine(), "Not enough space");
    // Unlike a bad path, a lack of space leaves OK enabled; the refusal comes only when OK is
    // clicked.
    EXPECT_TRUE(OkEnabled());
    ClickCentre(openDialog.Current()->FindWindow(wxID_OK));
    // The refusal shows as OK being disabled, which is what the wait looks for.
    ASSERT_TRUE(WaitFor([this] { return !OkEnabled(); }));
    EXPECT_NE(openDialog.Current(), nullptr) << "OK refused, the dialog stays";
    EXPECT_EQ(Stored("cache_folder"), cache);
}

TEST_F(OptionsDialogGuiTest, DefaultsResetTheControlsAndTheErrorLine) {
    preferences.Set("Language", "1");
    preferences.Set("compatibility", "true");
    preferences.Set("confirm_quit", "0");
    preferences.Set("cache_folder", home / "elsewhere");
    ASSERT_NE(OpenAndShow(), nullptr);
    // Every control is changed, and an invalid pick disables OK, so the reset of each one can be
    // seen.
    Control<wxCheckBox>(OptionsDialog::kMoveFilesId)->SetValue(false);
    LanguageBox()->SetSelection(3);
    Pick(CachePicker(), "relative/nowhere");
    ASSERT_FALSE(OkEnabled());
    const size_t sent = sentToClient.Entries().size();
    ClickCentre(openDialog.Current()->FindWindow(OptionsDialog::kDefaultsId));
    ASSERT_TRUE(WaitFor([this] { return OkEnabled(); }));
    EXPECT_EQ(ErrorLine(), "");
    // Defaults returns the language to the stored choice rather than a fixed default, while
    // graphics and folders go to their defaults.
    EXPECT_EQ(LanguageBox()->GetSelection(), 1) << "the stored language";
    EXPECT_EQ(GraphicsBox()->GetSelection(), 0);
    EXPECT_EQ(CachePicker()->GetPath(), DefaultCacheFolder());
    EXPECT_EQ(UserPicker()->GetPath(), DefaultUserFolder());
    EXPECT_TRUE(Control<wxCheckBox>(OptionsDialog::kMoveFilesId)->GetValue());
    EXPECT_TRUE(Control<wxCheckBox>(OptionsDialog::kConfirmQuitId)->GetValue());
    // Defaults sets the pickers without a pick event, so no folder sizes are asked for.
    EXPECT_EQ(sentToClient.Entries().size(), sent) << "no picker event, so no check";
    EXPECT_EQ(Stored("compatibility"), "true") << "nothing stored before OK";
}

TEST_F(OptionsDialogGuiTest, OkWithALanguageChangeAnnouncesTheRestart) {
    preferences.Set("Language", "0");
    ASSERT_NE(OpenAndShow(), nullptr);
    LanguageBox()->SetSelection(1);
    Control<wxCheckBox>(OptionsDialog::kConfirmQuitId)->SetValue(false);
    // The third check box is the graphics prompt, shown inverted, so unchecking it stores
    // dont_ask_graphics "1".
    Nth<wxCheckBox>("check", 2)->SetValue(false);
    ClickAndWaitClosed(wxID_OK);
    EXPECT_EQ(Stored("Language"), "1");
    EXPECT_EQ(Stored("confirm_quit"), "0");
    EXPECT_EQ(Stored("dont_ask_graphics"), "1");
    EXPECT_EQ(Stored("console_persistence"), "(absent)") << "no console box";
    // Opening with nothing stored selects the automatic item; it is left alone, so no mode is
    // stored.
    EXPECT_EQ(Stored("compatibility"), "(absent)") << "the mode did not change";
    EXPECT_EQ(dialogs.Infos(), std::vector<std::string>{"changes_on_restart"});
    // One QuitAnswer 0 is sent by OK and one when the dialog ends; Cancel in the last-but-one test
    // sends only the second.
    EXPECT_EQ(Count("Client.QuitAnswer 0"), 2u) << "from OK and from the dialog's end";
    // The folders stayed at their defaults, so no move is asked for.
    EXPECT_EQ(Count("Client.MoveFolders " + DefaultCacheFolder() + " " + DefaultUserFolder()), 0u);
}

TEST_F(OptionsDialogGuiTest, OkWithAGraphicsChangeStoresTheMode) {
    struct {
        int selection;
        const char* stored;
    } cases[] = {{1, "false"}, {2, "true"}, {0, "default"}};
    for (const auto& c : cases) {
        ASSERT_NE(OpenAndShow(), nullptr);
        GraphicsBox()->SetSelection(c.selection);
        ClickAndWaitClosed(wxID_OK);
        EXPECT_EQ(Stored("compatibility"), c.stored);
    }
    // Each of the three mode changes announces a restart.
    EXPECT_EQ(dialogs.Infos().size(), 3u);
}

// Folder changes at OK: whether they are stored, sent for moving, and announced.
TEST_F(OptionsDialogGuiTest, OkWithNewFolders) {
    struct {
        const char* name;
        bool move;
        bool ready;
        bool sent;
        bool announced;
    } cases[] = {{"moved by the client", true, true, true, false},
                 {"kept where they are", false, true, false, true},
                 {"client not ready", true, false, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The old folders are stored again each round so every case starts from the same state.
        const std::string oldCache = home / "Games", oldUser = home / "user";
        preferences.Set("cache_folder", oldCache);
        preferences.Set("user_folder", oldUser);
        sentToClient.Clear();
        dialogs.ClearBoxes();
        // Handshake serves as the not-ready state of the link.
        link.facts.state = c.ready ? ClientLinkFacts::State::Ready : ClientLinkFacts::State::Handshake;
        ASSERT_NE(OpenAndShow(), nullptr);
        Control<wxCheckBox>(OptionsDialog::kMoveFilesId)->SetValue(c.move);
        // Another folder in letter case only: a different folder here.
        const std::string newCache = home / "games", newUser = home / "deep/new/user";
        Pick(CachePicker(), newCache);
        Pick(UserPicker(), newUser);
        ClickAndWaitClosed(wxID_OK);
        EXPECT_EQ(Stored("cache_folder"), newCache);
        EXPECT_EQ(Stored("user_folder"), newUser);
        // OK creates the new folders, including missing parents, in every case.
        EXPECT_TRUE(IsDirectory(newCache));
        EXPECT_TRUE(IsDirectory(newUser));
        // Folders are sent for moving only when the move box is checked and the client is ready;
        // in each other case the change is announced as taking effect on restart.
        EXPECT_EQ(Count("Client.MoveFolders " + newCache + " " + newUser), c.sent ? 1u : 0u);
        EXPECT_EQ(dialogs.Infos().size(), c.announced ? 1u : 0u);
        // Removed so the next case picks folders that do not exist yet.
        std::filesystem::remove_all(home / "games");
        std::filesystem::remove_all(home / "deep");
    }
}

TEST_F(OptionsDialogGuiTest, OkWithUnchangedFoldersStoresAndSendsNone) {
    const std::string cache = home / "cache";
    preferences.Set("cache_folder", cache);
    preferences.Set("user_folder", home / "user");
    ASSERT_NE(OpenAndShow(), nullptr);
    ClickAndWaitClosed(wxID_OK);
    EXPECT_EQ(Stored("cache_folder"), cache);
    // The stored folder was never created, and OK does not create it when it is unchanged.
    EXPECT_FALSE(PathExists(cache)) << "an unchanged folder is not made";
    EXPECT_TRUE(dialogs.Infos().empty());
    EXPECT_EQ(sentToClient.Entries(),
              (std::vector<std::string>{"Client.FolderSizesWanted", "Client.QuitAnswer 0", "Client.QuitAnswer 0"}));
}

TEST_F(OptionsDialogGuiTest, CancelAndTheCloseBoxStoreNothing) {
    // Runs once closing by Cancel and once by the window's close box.
    for (bool closeBox : {false, true}) {
        sentToClient.Clear();
        ASSERT_NE(OpenAndShow(), nullptr);
        const std::string before = Stored("cache_folder");
        LanguageBox()->SetSelection(3);
        Control<wxCheckBox>(OptionsDialog::kConfirmQuitId)->SetValue(false);
        Pick(CachePicker(), home / "other");
        if (closeBox) {
            // Close goes through the same path as the close box, without a simulated click.
            openDialog.Current()->Close();
            ASSERT_TRUE(WaitFor([this] { return openDialog.Current() == nullptr; }));
        } else {
            ClickAndWaitClosed(wxID_CANCEL);
        }
        EXPECT_EQ(Stored("cache_folder"), before);
        EXPECT_EQ(Stored("confirm_quit"), "(absent)");
        EXPECT_NE(Stored("Language"), "3");
        // Only the dialog's end sends a quit answer here, since OK was not clicked.
        EXPECT_EQ(Count("Client.QuitAnswer 0"), 1u);
        EXPECT_TRUE(dialogs.Infos().empty());
    }
}

}  // namespace kv

namespace kv {

// The launcher ends while the player browses for a folder: the chooser's own
// modal loop is ended with the dialog, and nothing hangs or is stored.
TEST_F(OptionsDialogGuiTest, DismissEndsAnOpenFolderChooser) {
    ASSERT_NE(OpenAndShow(), nullptr);
    const std::string before = Stored("cache_folder");
    bool dismissed = false;
    bool insideTheChooser = false;
    // The loop running the test, so the timer can tell whether it fires inside another modal loop.
    wxEventLoopBase* outer = wxEventLoopBase::GetActive();
    wxTimer whileBrowsing;
    whileBrowsing.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        dismissed = true;
        // A different active loop shows the folder chooser's own modal loop is running.
        insideTheChooser = wxEventLoopBase::GetActive() != outer;
        openDialog.Current()->Dismiss();
    });
    // Fires once after 1500 milliseconds, enough for the chooser opened below to show.
    whileBrowsing.StartOnce(1500);
    // Clicking the picker's button opens the chooser, whose modal loop runs until the timer
    // dismisses the dialog.
    ClickCentre(CachePicker()->GetPickerCtrl());
    ASSERT_TRUE(WaitFor([&] { return dismissed && openDialog.Current() == nullptr; }));
    EXPECT_TRUE(insideTheChooser) << "the chooser was not open yet";
    EXPECT_EQ(Stored("cache_folder"), before);
    EXPECT_EQ(Count("Client.QuitAnswer 0"), 1u);
}

// A folder the preferences could not store (a line feed would end its line,
// a relative path names a folder below the launcher's working folder) is
// refused at the pick and, typed in without a pick, at OK: nothing is stored,
// no move is sent, no restart is announced, and the dialog stays open.
TEST_F(OptionsDialogGuiTest, AFolderThatCannotBeStoredIsRefusedAtThePickAndAtOk) {
    const std::string cache = home / "cache";
    preferences.Set("cache_folder", cache);
    preferences.Set("user_folder", home / "user");
    // The text expected for a path containing a line feed.
    const std::string badName = "Error (123) The filename, directory name, or volume label syntax is incorrect.";
    const struct {
        std::string path;
        std::string text;
    } cases[] = {{home / "new\ncache", badName}, {"relative-cache", std::strerror(EINVAL)}};
    for (const auto& c : cases) {
        for (const bool move : {true, false}) {
            SCOPED_TRACE(c.path + (move ? " moved" : " kept"));
            sentToClient.Clear();
            dialogs.ClearBoxes();
            ASSERT_NE(OpenAndShow(), nullptr);
            Control<wxCheckBox>(OptionsDialog::kMoveFilesId)->SetValue(move);
            // The refusal at the pick disables OK and shows the error for both settings of the
            // move box.
            Pick(CachePicker(), c.path);
            EXPECT_EQ(ErrorLine(), c.text);
            EXPECT_FALSE(OkEnabled());
            // Set without a pick event: only OK can refuse it now.
            ClickCentre(openDialog.Current()->FindWindow(OptionsDialog::kDefaultsId));
            ASSERT_TRUE(WaitFor([this] { return OkEnabled(); }));
            // SetPath sends no pick event, so the bad path reaches OK unchecked.
            CachePicker()->SetPath(wxString::FromUTF8(c.path));
            ClickCentre(openDialog.Current()->FindWindow(wxID_OK));
            // OK refuses the path by disabling itself again.
            ASSERT_TRUE(WaitFor([this] { return !OkEnabled(); }));
            EXPECT_EQ(ErrorLine(), c.text);
            EXPECT_NE(openDialog.Current(), nullptr) << "the dialog stays open";
            EXPECT_EQ(Stored("cache_folder"), cache);
            for (const std::string& entry : sentToClient.Entries())
                EXPECT_NE(entry.rfind("Client.MoveFolders", 0), 0u) << "no move sent";
            EXPECT_TRUE(dialogs.Infos().empty()) << "nothing was stored";
            // A relative folder would be made below the working folder, so nothing may have been
            // created there.
            EXPECT_FALSE(PathExists("relative-cache"));
            openDialog.Current()->Destroy();
            ASSERT_TRUE(WaitFor([this] { return openDialog.Current() == nullptr; }));
        }
    }
}

// The error line wraps to the dialog's width and the dialog grows around it:
// no control is squeezed by a long error, and clearing it, by a good pick or
// by Defaults, gives every control its size back.
TEST_F(OptionsDialogGuiTest, ALongErrorKeepsEveryControlsSize) {
    config.Parse(std::string(kConfiguration) +
                 "msg=zel_not_enough_space=There is not enough free space on the disk you selected to hold "
                 "the files that would be moved there. Please free some space or choose another folder.\n");
    // Same volume setup as NotEnoughRoomOnAnotherVolumeKeepsOkAsItWas, so a pick on "other-volume"
    // shows the long error.
    services.space = VolumeSpace{
        [](const std::string& path) { return path.find("other-volume") == std::string::npos ? 1u : 2u; },
        [](const std::string&) { return uint64_t{10}; }};
    requests.cacheBytes = 11;
    ASSERT_NE(OpenAndShow(), nullptr);
    auto sizes = [this] {
        // Each rectangle holds a control's size only, at the origin, so the check allows moves but
        // no resizing; the error line itself is left out.
        std::vector<wxRect> rects;
        for (wxWindow* child : openDialog.Current()->GetChildren())
            if (child->GetForegroundColour() != wxColour(146, 0, 0))
                rects.push_back(wxRect(child->GetSize()));
        return rects;
    };
    const std::vector<wxRect> before = sizes();
    const wxSize dialogBefore = openDialog.Current()->GetSize();
    for (const bool byDefaults : {false, true}) {
        SCOPED_TRACE(byDefaults ? "cleared by Defaults" : "cleared by a good pick");
        Pick(CachePicker(), home / "other-volume");
        // Only the start of the message is compared, since wrapping puts line breaks in the rest.
        ASSERT_EQ(ErrorLine().substr(0, 20), "There is not enough ");
        EXPECT_EQ(sizes(), before) << "no control squeezed";
        EXPECT_EQ(openDialog.Current()->GetSize().GetWidth(), dialogBefore.GetWidth());
        // The dialog keeps its width and grows taller to hold the wrapped lines.
        EXPECT_GT(openDialog.Current()->GetSize().GetHeight(), dialogBefore.GetHeight());
        if (byDefaults)
            ClickCentre(openDialog.Current()->FindWindow(OptionsDialog::kDefaultsId));
        else
            Pick(CachePicker(), home / "same-volume");
        // The toolkit applies a top-level window's new size when the X server
        // confirms it, which on a busy machine comes a moment later.
        WaitFor([&] {
            return ErrorLine().empty() && sizes() == before && openDialog.Current()->GetSize() == dialogBefore;
        });
        ASSERT_EQ(ErrorLine(), "");
        EXPECT_EQ(sizes(), before);
        EXPECT_EQ(openDialog.Current()->GetSize(), dialogBefore);
    }
}

// The error line is centred in the dialog and shown whole, in every language
// (the labels' column, and so the dialog, is wider in German) and for a short
// error, which fits the line the empty text had, as for a long one that wraps.
TEST_F(OptionsDialogGuiTest, TheErrorLineIsCentredAndWhole) {
    const std::string longSpace = "There is not enough free space on the disk you selected to hold the files that "
                                  "would be moved there. Please free some space or choose another folder.";
    config.Parse(std::string(kConfiguration) + "msg=zel_not_enough_space=" + longSpace + "\n");
    services.space = VolumeSpace{
        [](const std::string& path) { return path.find("other-volume") == std::string::npos ? 1u : 2u; },
        [](const std::string&) { return uint64_t{10}; }};
    requests.cacheBytes = 11;
    for (const char* language : {"0", "1"}) {
        // Language 1 is German, whose wider labels make the dialog wider.
        preferences.Set("Language", language);
        // The store is loaded again so the dialog opened next uses the language just set.
        preferences.Load(PreferencesStartup{});
        ASSERT_NE(OpenAndShow(), nullptr);
        OptionsDialog* dialog = openDialog.Current();
        wxWindow* line = nullptr;
        for (wxWindow* child : dialog->GetChildren())
            if (child->GetForegroundColour() == wxColour(146, 0, 0))
                line = child;
        ASSERT_NE(line, nullptr);
        const struct {
            std::string pick;
            std::string text;
        } cases[] = {{"relative/nowhere", std::strerror(EINVAL)}, {home / "other-volume", longSpace}};
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string("language ") + language + ": " + c.text.substr(0, 20));
            // A good pick first empties the line, so each case starts from the empty text.
            Pick(CachePicker(), home / "same-volume");
            ASSERT_EQ(ErrorLine(), "");
            Pick(CachePicker(), c.pick);
            ASSERT_EQ(ErrorLine(), wxString::FromUTF8(c.text));
            // The toolkit applies a new size when the X server confirms it.
            const int width = dialog->GetClientSize().GetWidth();
            auto centred = [&] {
                const wxRect rect = line->GetRect();
                // Allows one pixel for integer halving: a line at x 100 and 200 wide in a client
                // 401 wide has its centre at 200 and the client at 200, a difference of 0.
                return std::abs(rect.x + rect.width / 2 - width / 2) <= 1;
            };
            // The result is ignored; the EXPECTs below report any remaining offset.
            WaitFor(centred);
            const wxRect rect = line->GetRect();
            EXPECT_TRUE(centred()) << rect.x << "+" << rect.width << " in " << width;
            EXPECT_GE(rect.x, 0);
            // The line lies fully inside the client width.
            EXPECT_LE(rect.GetRight(), width - 1);
            // Every line of the label has room in its rectangle.
            for (const wxString& text : wxSplit(line->GetLabel(), '\n'))
                EXPECT_LE(line->GetTextExtent(text).GetWidth(), rect.width) << text;
            // The rectangle is at least as tall as the label's best height, so no line is cut off.
            EXPECT_GE(rect.height, line->GetBestSize().GetHeight());
        }
        dialog->Destroy();
        ASSERT_TRUE(WaitFor([this] { return openDialog.Current() == nullptr; }));
    }
}

// The client asks for the options while an error box is open: the dialog
// opens beside the box, never over it (the box takes every click until it is
// answered), and answers as usual once the box is answered.
TEST_F(OptionsDialogGuiTest, OpensBesideAnOpenBoxAndAnswersOnceItIsClosed) {
    // The callback's rectangle is not used; the helper records where the box is and where the
    // dialog appears.
    const OpenedOverABox seen = OpenWhileABoxIsOpen([this](const wxRect&) {
        ShowOptionsDialog(services);
        return openDialog.Current();
    });
    ASSERT_NE(openDialog.Current(), nullptr);
    // The dialog must not overlap the box both as first shown and as finally placed on screen.
    EXPECT_TRUE(Apart(seen.box, seen.asShown)) << "as it was shown";
    EXPECT_TRUE(Apart(seen.box, seen.onScreen)) << "on the screen";
    // Cancel works once the box has been answered.
    ClickAndWaitClosed(wxID_CANCEL);
}

}  // namespace kv
