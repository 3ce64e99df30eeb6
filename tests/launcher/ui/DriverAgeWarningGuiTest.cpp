// The driver-age warning under the loading window's terms text, on a real X server.
#include "UiTestSupport.h"
#include "launcher/ui/LauncherWindow.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <wx/config.h>
#include <wx/fileconf.h>

namespace kv {

bool UiTestNeedsDisplay() {
    return true;
}

namespace {

const int64_t kDay = 86400;

class DriverAgeWarningGui : public testing::Test {
protected:
    void SetUp() override {
        delete wxConfigBase::Set(new wxFileConfig(wxEmptyString, wxEmptyString, configDir / "config.ini", wxEmptyString,
                                                  wxCONFIG_USE_LOCAL_FILE));
        parts.config.SetMessage("tandc", "Terms [\"https://kelvane.invalid/terms\"here].");
        parts.config.SetMessage("zel_driver_warning_small", "Driver %d days old.%n");
        // A driver of a given age, with the configuration's texts.
        parts.driverAgeWarning = [this] {
            ++asked;
            const ConfigView& config = parts.config.store.View();
            MessageLookup message = [&config](const std::string& key) { return config.Message(key); };
            return DriverAgeWarningRuns(now, driverDate, message, "https://drivers.example/1");
        };
    }
    void TearDown() override {
        if (window) {
            window->Destroy();
            PumpUntil([] { return LauncherWindow::Get() == nullptr; });
        }
        delete wxConfigBase::Set(nullptr);
    }
    std::vector<TextItem> RunsAfterState3() {
        window = CreateLauncherWindow(parts.Make());
        if (!window || !PumpUntil([this] { return window->PaintCount() > 0; }))
            return {};
        parts.launch.launchState = LaunchState::PollConfigRequest;
        LauncherWindow::ReportProgress(1, 2);
        PumpUntil([this] { return !window->TermsRuns().empty(); });
        return window->TermsRuns();
    }
    TempDir configDir;
    TestWindowServices parts;
    int64_t now = 1700000000;
    int64_t driverDate = 0;
    int asked = 0;
    LauncherWindow* window = nullptr;
};

}  // namespace

TEST_F(DriverAgeWarningGui, AYearOldDriverAddsTwoRuns) {
    driverDate = now - 365 * kDay;
    std::vector<TextItem> runs = RunsAfterState3();
    ASSERT_EQ(runs.size(), 5u);  // "Terms ", the link, ".", and the two warning runs
    EXPECT_EQ(runs[3].text, "Driver 365 days old.%n ");
    EXPECT_EQ(runs[3].colour, wxColour(255, 64, 64, 255));
    EXPECT_TRUE(runs[3].link.empty());
    EXPECT_EQ(runs[4].text, "zel_driver_update");
    EXPECT_EQ(runs[4].link, "https://drivers.example/1");
    EXPECT_EQ(runs[4].colour, wxColour(255, 255, 255, 255));
    EXPECT_EQ(asked, 1);
}

TEST_F(DriverAgeWarningGui, WarningStartsALineOfItsOwnBelowTheTerms) {
    driverDate = now - 400 * kDay;
    std::vector<TextItem> runs = RunsAfterState3();
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_TRUE(runs[2].EndsLine()) << "the terms' last run ends its line";
    EXPECT_GT(runs[3].rect.y, runs[2].rect.y);
}

TEST_F(DriverAgeWarningGui, AYoungerDriverAddsNothing) {
    driverDate = now - 364 * kDay;
    std::vector<TextItem> runs = RunsAfterState3();
    EXPECT_EQ(runs.size(), 3u);
    EXPECT_EQ(asked, 1);
}

}  // namespace kv
