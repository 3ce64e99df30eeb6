// The confirm-quit dialog on a real X server, answered with real clicks and
// keys: what reaches the client, in which order, and what is stored.
#include "launcher/config/ConfigDocument.h"
#include "launcher/settings/PreferencesStore.h"
#include "launcher/ui/ConfirmQuitDialog.h"
#include "launcher/ui/DialogPlacement.h"

#include "UiTestSupport.h"
#include "support/TempDir.h"
#include "support/fakes/FakeClientLink.h"
#include "support/fakes/RecordingQuitAnswers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

namespace kv {

// Defined outside the anonymous namespace so code in other files can call it; this test binary
// answers true.
bool UiTestNeedsDisplay() {
    return true;
}

namespace {

// Each line is msg=key=text; these keys give the dialog's title, question and check-box label that
// the tests expect.
const char* kConfiguration = "msg=message=Question\n"
                             "msg=zel_confirm_quit=Do you really want to quit?\n"
                             "msg=zel_never_ask=Never ask again\n";

// Returns PumpUntil's result, so a test can assert that the wait succeeded rather than ran out.
bool WaitFor(const std::function<bool()>& condition) {
    return PumpUntil(condition);
}

class ConfirmQuitDialogGuiTest : public ::testing::Test {
protected:
    void SetUp() override { config.Parse(kConfiguration); }
    // A dialog left open by a failed test is destroyed, and the events are pumped until the slot
    // is empty, so the next test starts with no dialog.
    void TearDown() override {
        if (ConfirmQuitDialog* open = openDialog.Current())
            open->Destroy();
        WaitFor([this] { return openDialog.Current() == nullptr; });
    }
    // Open records the dialog in openDialog; the wait for it to be shown on screen lets simulated
    // clicks land on it. Returns null if no dialog opened.
    ConfirmQuitDialog* OpenAndShow() {
        ConfirmQuitDialog::Open(services);
        ConfirmQuitDialog* dialog = openDialog.Current();
        if (dialog)
            WaitFor([dialog] { return dialog->IsShownOnScreen(); });
        return dialog;
    }
    bool WaitUntilClosed() {
        return WaitFor([this] { return openDialog.Current() == nullptr; });
    }

    // Members are built in this order, so preferences, placement and services can use the members
    // declared before them.
    TempDir preferencesDir;
    PreferencesStore preferences{preferencesDir / "preferences.cfg"};
    ConfigDocument config;
    FakeClientLink link;
    DialogPlacement placement{link};
    RecordingQuitAnswers client;
    DialogSlot<ConfirmQuitDialog> openDialog;
    const ConfirmQuitDialog::Services services{config.View(), preferences, placement, client, openDialog};
};

}  // namespace

// Checks the title, window names, button ids and labels, that the check box starts unticked, and
// the fixed affirmative and escape ids 5103 and 5104.
TEST_F(ConfirmQuitDialogGuiTest, ShowsItsTextsAndOpensOnce) {
    ConfirmQuitDialog* dialog = OpenAndShow();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetTitle(), "Question");
    EXPECT_EQ(dialog->GetName(), "dialog");
    auto* text = wxDynamicCast(dialog->FindWindowByName("staticText", dialog), wxStaticText);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetLabel(), "Do you really want to quit?");
    auto* yes = wxDynamicCast(dialog->FindWindow(ConfirmQuitDialog::kYesId), wxButton);
    auto* no = wxDynamicCast(dialog->FindWindow(ConfirmQuitDialog::kNoId), wxButton);
    ASSERT_NE(yes, nullptr);
    ASSERT_NE(no, nullptr);
    EXPECT_EQ(yes->GetLabel(), "Yes");
    EXPECT_EQ(no->GetLabel(), "No");
    EXPECT_EQ(dialog->GetAffirmativeId(), 5103);
    EXPECT_EQ(dialog->GetEscapeId(), 5104);
    auto* check = wxDynamicCast(dialog->FindWindow(ConfirmQuitDialog::kNeverAskId), wxCheckBox);
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->GetName(), "check");
    EXPECT_EQ(check->GetLabel(), "Never ask again");
    EXPECT_FALSE(check->GetValue());
    // A second request while it is open shows nothing new.
    ConfirmQuitDialog::Open(services);
    EXPECT_EQ(openDialog.Current(), dialog);
    // The repeated Open returned the same dialog and sent nothing to the client.
    EXPECT_TRUE(client.Log().Entries().empty());
}

// Every answer closes the dialog and tells the client so; only Yes asks it to
// close, after the last quit answer.
TEST_F(ConfirmQuitDialogGuiTest, EachAnswerTellsTheClientWhatItShould) {
    struct Case {
        const char* answer;
        std::function<void(ConfirmQuitDialog&)> give;
        bool closeRequested;
    };
    // Yes and No are clicked, the close box is simulated with Close(), and Escape is typed as a
    // key.
    const Case cases[] = {
        {"Yes", [](ConfirmQuitDialog& d) { ClickCentre(d.FindWindow(ConfirmQuitDialog::kYesId)); }, true},
        {"No", [](ConfirmQuitDialog& d) { ClickCentre(d.FindWindow(ConfirmQuitDialog::kNoId)); }, false},
        {"close box", [](ConfirmQuitDialog& d) { d.Close(); }, false},
        {"Escape",
         [](ConfirmQuitDialog& d) {
             // Raised and focused first so the simulated key reaches the dialog and not another
             // window.
             d.Raise();
             d.SetFocus();
             wxUIActionSimulator().Char(WXK_ESCAPE);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // The log is cleared so each case sees only what its own answer sent.
        client.Log().Clear();
        ConfirmQuitDialog* dialog = OpenAndShow();
        ASSERT_NE(dialog, nullptr);
        c.give(*dialog);
        ASSERT_TRUE(WaitUntilClosed());
        const std::vector<std::string> sent = client.Log().Entries();
        ASSERT_FALSE(sent.empty());
        // Every answer, Yes included, first sends QuitAnswer 0.
        EXPECT_EQ(sent.front(), "Client.QuitAnswer 0");
        const auto request = std::find(sent.begin(), sent.end(), "Client.Close");
        EXPECT_EQ(request != sent.end(), c.closeRequested);
        if (c.closeRequested) {
            EXPECT_EQ(request, sent.end() - 1) << "the close request comes after the last quit answer";
        }
        // Nothing but these two messages may be sent for any answer.
        EXPECT_TRUE(std::all_of(sent.begin(), sent.end(), [](const std::string& s) {
            return s == "Client.QuitAnswer 0" || s == "Client.Close";
        }));
        EXPECT_FALSE(preferences.Get("confirm_quit")) << "nothing stored without the check box";
    }
}

// Each click on the check box stores confirm_quit at once: ticked stores "0", unticked "1". A
// store reloaded from the same file at the end shows the value reached disk.
TEST_F(ConfirmQuitDialogGuiTest, TheCheckBoxIsStoredAtOnceWhateverTheAnswer) {
    ConfirmQuitDialog* dialog = OpenAndShow();
    ASSERT_NE(dialog, nullptr);
    wxWindow* check = dialog->FindWindow(ConfirmQuitDialog::kNeverAskId);
    ClickCentre(check);
    ASSERT_TRUE(WaitFor([this] { return preferences.Get("confirm_quit") == "0"; }));
    ClickCentre(check);
    ASSERT_TRUE(WaitFor([this] { return preferences.Get("confirm_quit") == "1"; }));
    ClickCentre(check);
    ASSERT_TRUE(WaitFor([this] { return preferences.Get("confirm_quit") == "0"; }));
    EXPECT_EQ(openDialog.Current(), dialog) << "ticking answers nothing";
    ClickCentre(dialog->FindWindow(ConfirmQuitDialog::kNoId));
    ASSERT_TRUE(WaitUntilClosed());
    // What the next start reads: the question is switched off.
    PreferencesStore reloaded{preferencesDir / "preferences.cfg"};
    reloaded.Load();
    EXPECT_EQ(reloaded.Get("confirm_quit"), "0");
    EXPECT_EQ(client.Log().Count("Client.Close"), 0);
}

// A quit request while an error box is open: the dialog opens beside the
// box, never over it (the box takes every click until it is answered), and
// answers as usual once the box is answered.
TEST_F(ConfirmQuitDialogGuiTest, OpensBesideAnOpenBoxAndAnswersOnceItIsClosed) {
    // The rect given to the lambda is not used. The result holds the box's rect and the dialog's
    // rect as it was shown and as it is on screen, and both dialog rects must keep clear of the
    // box.
    const OpenedOverABox seen = OpenWhileABoxIsOpen([this](const wxRect&) {
        ConfirmQuitDialog::Open(services);
        return openDialog.Current();
    });
    ConfirmQuitDialog* dialog = openDialog.Current();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(Apart(seen.box, seen.asShown)) << "as it was shown";
    EXPECT_TRUE(Apart(seen.box, seen.onScreen)) << "on the screen";
    // The click on No reaches the dialog only after the box has been answered, and the dialog then
    // closes as usual.
    ClickCentre(dialog->FindWindow(ConfirmQuitDialog::kNoId));
    EXPECT_TRUE(WaitUntilClosed()) << "the answered box left the dialog without clicks";
}

}  // namespace kv
