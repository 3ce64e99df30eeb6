// The options dialog asked for before the graphics check has its answer (a
// fatal error ended the launch before or during its check), on a real X server
// with the real check and a stand-in graphics probe that holds its answer as a
// slow driver would: the UI thread goes on answering, and the dialog opens once
// the probe has answered, naming the check's recommendation, unless the
// launcher's end has begun by then.
#include "launcher/config/ConfigDocument.h"
#include "launcher/graphics/GraphicsCheck.h"
#include "launcher/settings/DefaultFolders.h"
#include "launcher/settings/PreferencesStore.h"
#include "launcher/ui/DialogPlacement.h"
#include "launcher/ui/OptionsDialogOpener.h"
#include "libs/system/SystemInfo.h"

#include "UiTestSupport.h"
#include "support/HeldGlProbe.h"
#include "support/TempDir.h"
#include "support/fakes/CallLog.h"
#include "support/fakes/FakeClientLink.h"
#include "support/fakes/FakeLaunchView.h"
#include "support/fakes/RecordingClientRequests.h"
#include "support/fakes/RecordingDialogs.h"
#include "support/fakes/RecordingFatalErrors.h"
#include "support/fakes/RecordingFileMoves.h"
#include "support/fakes/RecordingQuitAnswers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <wx/combobox.h>

namespace kv {

bool UiTestNeedsDisplay() {
    return true;
}

namespace {

constexpr int kPatienceMs = 60000;
// The held probe's time limit: far more than a test holds it, and a check that
// waited for it on the caller's thread gives up after this, so such a fault
// fails the test instead of hanging it.
constexpr int kProbeLimitMs = 30000;

const char* kConfiguration = "msg=options=Game options\n"
                             "msg=zel_dialog_graphics_auto=Automatic (%s)\n"
                             "msg=zel_dialog_graphics_normal=Normal\n"
                             "msg=zel_dialog_graphics_compat=Compatible\n";

// The name the dialog gives the automatic choice for a recommendation.
std::string AutomaticName(GraphicsMode mode) {
    switch (mode) {
    case GraphicsMode::Normal: return "Automatic (Normal)";
    case GraphicsMode::Compatibility: return "Automatic (Compatible)";
    default: return "Automatic (Error)";
    }
}

// One launcher's worth of parts around the opener, with a machine not yet
// described whose graphics probe is held.
class OptionsDialogOpenerGuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        ResetDefaultFoldersForTesting();
        unsetenv("KV_GPU_FIXTURE");
        delete SystemInfo::Instance();
        config.Parse(kConfiguration);
        launch.launchState = LaunchState::Finished;  // a fatal error ended the launch first
    }
    void TearDown() override {
        if (probe)
            probe->Release();  // the check's thread must not wait on a failed test
        if (OptionsDialog* open = openDialog.Current())
            open->Destroy();
        PumpUntil([this] { return openDialog.Current() == nullptr; });
        opener.reset();
        check.reset();
        for (const char* name :
             {HeldGlProbe::kProgramVariable, HeldGlProbe::kLimitVariable, "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
            unsetenv(name);
        ResetDefaultFoldersForTesting();
        delete SystemInfo::Instance();
    }
    // A fresh machine whose probe answers so once released, and a fresh check
    // and opener for it.
    void Machine(bool usable) {
        if (probe)
            probe->Release();
        opener.reset();
        check.reset();
        delete SystemInfo::Instance();
        sentToClient.Clear();
        probeDir = std::make_unique<TempDir>();
        probe = std::make_unique<HeldGlProbe>(probeDir->Path(), GlProbeAnswerText(usable));
        for (const auto& [name, value] : probe->Environment(kProbeLimitMs))
            setenv(name.c_str(), value.c_str(), 1);
        check = std::make_unique<GraphicsCheck>(preferences, config.View(), fatal);
        services = std::make_unique<OptionsDialog::Services>(
            OptionsDialog::Services{config.View(), preferences, *check, launch, link, requests, quitAnswers, dialogs,
                                    moves, placement, openDialog, [] { return false; }});
        opener = std::make_unique<OptionsDialogOpener>(ui, [this] { return ending; });
    }
    wxComboBox* GraphicsBox() {
        int boxes = 0;
        for (wxWindow* child : openDialog.Current()->GetChildren())
            if (child->GetName() == "comboBox" && boxes++ == 1)
                return wxDynamicCast(child, wxComboBox);
        return nullptr;
    }

    WxUiThread ui;  // outlives the check's thread, which posts to it
    TempDir home;
    std::unique_ptr<TempDir> probeDir;
    std::unique_ptr<HeldGlProbe> probe;
    PreferencesStore preferences{home / "preferences.cfg"};
    ConfigDocument config;
    RecordingFatalErrors fatal;
    FakeLaunchView launch;
    FakeClientLink link;
    CallLog sentToClient;
    RecordingClientRequests requests{sentToClient};
    RecordingQuitAnswers quitAnswers{sentToClient};
    RecordingDialogs dialogs;
    RecordingFileMoves moves;
    DialogPlacement placement{link};
    DialogSlot<OptionsDialog> openDialog;
    std::unique_ptr<GraphicsCheck> check;
    std::unique_ptr<OptionsDialog::Services> services;
    bool ending = false;
    std::unique_ptr<OptionsDialogOpener> opener;
};

}  // namespace

TEST_F(OptionsDialogOpenerGuiTest, OpensOnceTheHeldCheckHasAnsweredAndTheUiThreadAnswersMeanwhile) {
    for (const bool usable : {true, false}) {
        SCOPED_TRACE(usable ? "a usable adapter" : "no usable adapter");
        Machine(usable);
        opener->Open(*services);  // returns with the probe held: the UI thread never waits for it
        ASSERT_TRUE(probe->WaitUntilStarted(kPatienceMs)) << "the check was not started";
        EXPECT_TRUE(opener->Waiting());
        EXPECT_EQ(openDialog.Current(), nullptr);
        ASSERT_TRUE(RunPostedCalls(ui)) << "the UI thread does not answer";
        opener->Open(*services);  // asked again meanwhile: nothing more
        EXPECT_EQ(openDialog.Current(), nullptr);
        EXPECT_TRUE(sentToClient.Entries().empty()) << "no dialog was made yet";

        probe->Release();
        ASSERT_TRUE(PumpUntil([this] { return openDialog.Current() != nullptr; })) << "the dialog never opened";
        EXPECT_FALSE(opener->Waiting());
        ASSERT_TRUE(check->CheckedMode());
        EXPECT_EQ(*check->CheckedMode() == GraphicsMode::Unusable, !usable);
        ASSERT_NE(GraphicsBox(), nullptr);
        EXPECT_EQ(GraphicsBox()->GetString(0), AutomaticName(*check->CheckedMode()));
        EXPECT_EQ(fatal.Count(), usable ? 0u : 1u) << "no usable adapter is fatal, once (the usable one comes first)";
        EXPECT_EQ(probe->Runs(), 1);
        ASSERT_TRUE(RunPostedCalls(ui));
        openDialog.Current()->Destroy();
        ASSERT_TRUE(PumpUntil([this] { return openDialog.Current() == nullptr; }));
    }
}

TEST_F(OptionsDialogOpenerGuiTest, AnOpeningThatWaitedIsDroppedOnceTheEndHasBegun) {
    Machine(true);
    opener->Open(*services);
    ASSERT_TRUE(probe->WaitUntilStarted(kPatienceMs));
    ending = true;  // Close, a session's end, or the fatal error's box answered
    probe->Release();
    ASSERT_TRUE(PumpUntil([this] { return !opener->Waiting(); }));
    ASSERT_TRUE(RunPostedCalls(ui));
    EXPECT_EQ(openDialog.Current(), nullptr);
    EXPECT_TRUE(sentToClient.Entries().empty()) << "the client is told of no dialog";
}

// Asked for while the launch is still before its folder check (Settings during
// the launch's own graphics check): nothing opens, and no check is started.
TEST_F(OptionsDialogOpenerGuiTest, BeforeTheFolderCheckNothingOpensAndNothingIsChecked) {
    Machine(true);
    launch.launchState = LaunchState::ResolveConfigUrl;
    opener->Open(*services);
    EXPECT_FALSE(opener->Waiting());
    ASSERT_TRUE(RunPostedCalls(ui));
    EXPECT_EQ(openDialog.Current(), nullptr);
    EXPECT_FALSE(check->CheckedMode());
    EXPECT_EQ(probe->Runs(), 0);
}

}  // namespace kv
