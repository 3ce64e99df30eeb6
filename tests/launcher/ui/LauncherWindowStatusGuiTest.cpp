// The loading window as the launch sees it, on a real X server: whether it exists
// from its creation to its close or the end of the launcher, and what reaches it
// from other threads.
#include <memory>
#include <thread>

#include <gtest/gtest.h>
#include <wx/config.h>
#include <wx/fileconf.h>

#include "UiTestSupport.h"
#include "launcher/ui/LauncherWindowStatus.h"
#include "support/TempDir.h"

namespace kv {

bool UiTestNeedsDisplay() {
    return true;
}

namespace {

class LauncherWindowStatusGui : public testing::Test {
protected:
    void SetUp() override {
        delete wxConfigBase::Set(new wxFileConfig(wxEmptyString, wxEmptyString, configDir / "config.ini", wxEmptyString,
                                                  wxCONFIG_USE_LOCAL_FILE));
    }
    void TearDown() override {
        if (LauncherWindow* window = LauncherWindow::Get())
            window->Destroy();
        EXPECT_TRUE(PumpUntil([] { return LauncherWindow::Get() == nullptr; }));
        delete wxConfigBase::Set(nullptr);
    }
    // Runs f on a thread of its own and waits for it.
    static void FromAnotherThread(const std::function<void()>& f) { std::thread(f).join(); }

    TempDir configDir;
    TestWindowServices parts;
    LauncherWindowStatus status{parts.ui};
};

TEST_F(LauncherWindowStatusGui, ExistsFromCreationUntilClosedFromAnotherThread) {
    EXPECT_FALSE(status.WindowExists());
    ASSERT_TRUE(status.Create(parts.Make()));
    EXPECT_TRUE(status.WindowExists());
    LauncherWindow* window = LauncherWindow::Get();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->IsShown());
    EXPECT_EQ(window->StatusText(), "Loading...");

    FromAnotherThread([this] { status.Close(); });
    EXPECT_TRUE(status.WindowExists()) << "closed on the UI thread";
    ASSERT_TRUE(PumpUntil([] { return LauncherWindow::Get() == nullptr; }));
    EXPECT_FALSE(status.WindowExists());
    // Without a window every call does nothing.
    FromAnotherThread([this] {
        status.SetStatusText("late");
        status.SetProgress(1, 2);
        status.Show(true);
    });
    ASSERT_TRUE(RunPostedCalls(parts.ui));
    EXPECT_EQ(LauncherWindow::Get(), nullptr);
    EXPECT_FALSE(status.WindowExists());
}

TEST_F(LauncherWindowStatusGui, CloseOnTheUiThreadAndTheEndOfTheLauncher) {
    ASSERT_TRUE(status.Create(parts.Make()));
    status.MarkGone();
    EXPECT_FALSE(status.WindowExists()) << "the launcher ends: the launch stops stepping";
    EXPECT_NE(LauncherWindow::Get(), nullptr);
    status.Close();
    EXPECT_FALSE(status.WindowExists());
    EXPECT_TRUE(PumpUntil([] { return LauncherWindow::Get() == nullptr; }));
}

// The window manager closes the window and the toolkit destroys it: the launch
// must see the window gone, as when the launcher closes it.
TEST_F(LauncherWindowStatusGui, WindowDestroyedByTheToolkitNoLongerExists) {
    ASSERT_TRUE(status.Create(parts.Make()));
    LauncherWindow* window = LauncherWindow::Get();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(status.WindowExists());
    window->Close(true);  // the frame's default close: the toolkit destroys it
    EXPECT_TRUE(PumpUntil([] { return LauncherWindow::Get() == nullptr; }));
    EXPECT_FALSE(status.WindowExists());
}

TEST_F(LauncherWindowStatusGui, StatusProgressAndShowReachTheWindowFromAnotherThread) {
    parts.config.SetMessage("zel_checking", "Checking game files...");
    ASSERT_TRUE(status.Create(parts.Make()));
    LauncherWindow* window = LauncherWindow::Get();
    ASSERT_NE(window, nullptr);
    PumpUntil([window] { return window->PaintCount() > 0; });

    FromAnotherThread([this] {
        status.SetStatusKey("zel_missing");
        status.SetProgress(31, 100);
        status.Show(false);
    });
    ASSERT_TRUE(PumpUntil([window] { return !window->IsShown() && window->LastDrawn().numerator == 31; }));
    EXPECT_EQ(window->StatusText(), "Loading...") << "a missing key changes nothing";
    EXPECT_EQ(window->LastDrawn().denominator, 100);

    FromAnotherThread([this] {
        status.SetStatusKey("zel_checking");
        status.Show(true);
    });
    ASSERT_TRUE(
        PumpUntil([window] { return window->IsShown() && window->LastDrawn().status == "Checking game files..."; }));
    status.SetStatusText("Downloading");
    EXPECT_EQ(window->LastDrawn().status, "Downloading") << "drawn at once on the UI thread";
}

TEST_F(LauncherWindowStatusGui, ACloseThatArrivesAfterItsStatusIsGoneIsDropped) {
    ASSERT_TRUE(status.Create(parts.Make()));
    auto other = std::make_unique<LauncherWindowStatus>(parts.ui);
    FromAnotherThread([&other] { other->Close(); });
    other.reset();
    ASSERT_TRUE(RunPostedCalls(parts.ui));
    EXPECT_NE(LauncherWindow::Get(), nullptr);
    EXPECT_TRUE(status.WindowExists());
}

}  // namespace

}  // namespace kv
