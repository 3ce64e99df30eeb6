// The launcher's end under a loop nested in the main one: the loop is ended
// first, and what the end destroys goes only once the code that ran the loop
// has returned.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/dialog.h>
#include <wx/dirdlg.h>
#include <wx/evtloop.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>

#include "UiTestSupport.h"
#include "launcher/ui/LoopUnwinder.h"
#include "launcher/ui/ModalDialogs.h"

namespace kv {

bool UiTestNeedsDisplay() {
    return true;
}

namespace {

class LoopUnwinderGui : public testing::Test {
protected:
    // The hook sees every modal dialog from the first, as in the launcher.
    void SetUp() override { ModalDialogs::Instance(); }
};

// Nothing runs inside the main loop: the call is made at once.
TEST_F(LoopUnwinderGui, WithoutANestedLoopTheCallRunsAtOnce) {
    LoopUnwinder unwinder;
    bool done = false;
    unwinder.EndLoopsThen([&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_FALSE(unwinder.Waiting());
}

// A handler of the outer loop runs a nested one (a dialog, the toolkit's box,
// a folder chooser, a loop of no dialog's); the end is asked for from inside
// it. The nested loop returns with the least harmful answer, its handler
// returns, and only then is the call made, from the outer loop.
TEST_F(LoopUnwinderGui, EachNestedLoopEndsBeforeTheCallRuns) {
    struct Case {
        const char* name;
        std::function<int()> run;  // runs the nested loop; its answer
        int answer;
    } cases[] = {
        {"a modal dialog",
         [] {
             wxDialog dialog(nullptr, wxID_ANY, "dialog");
             return dialog.ShowModal();
         },
         wxID_CANCEL},
        {"the toolkit's message box",
         [] {
             wxMessageDialog box(nullptr, "text", "Error", wxOK | wxICON_ERROR);
             return box.ShowModal();
         },
         wxID_OK},
        {"a folder chooser",
         [] {
             wxDirDialog chooser(nullptr);
             return chooser.ShowModal();
         },
         wxID_CANCEL},
        {"a loop of no dialog's",
         [] {
             wxGUIEventLoop nested;
             return nested.Run();
         },
         wxID_CANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopUnwinder unwinder;
        wxGUIEventLoop outer;
        std::vector<std::string> order;
        int answer = -1;
        wxTimer whileNested;
        whileNested.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            order.push_back("end asked");
            unwinder.EndLoopsThen([&] {
                order.push_back("called");
                outer.ScheduleExit();
            });
        });
        wxTimer handler;
        handler.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            whileNested.StartOnce(300);
            answer = c.run();
            order.push_back("returned");
        });
        handler.StartOnce(1);
        outer.Run();
        EXPECT_EQ(order, (std::vector<std::string>{"end asked", "returned", "called"}));
        EXPECT_EQ(answer, c.answer);
        EXPECT_FALSE(unwinder.Waiting());
        EXPECT_FALSE(ModalDialogs::Instance().AnyOpen());
    }
}

}  // namespace

}  // namespace kv
