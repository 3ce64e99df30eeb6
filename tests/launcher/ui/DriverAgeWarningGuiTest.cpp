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

// The terms layout places the warning as it places every run: on the terms'
// last line while it fits there, on a line of its own after a line break of
// the terms text or when the line is full.
TEST_F(DriverAgeWarningGui, TheTermsLayoutPlacesTheWarning) {
    const std::string wide(120, 'W');  // one run wider than the terms box
    const struct {
        std::string terms;
        bool ownLine;
        bool wrapped;
    } cases[] = {{"Terms [\"https://kelvane.invalid/terms\"here].", false, false},
                 {"Terms [\"https://kelvane.invalid/terms\"here].\\", true, false},
                 {"Terms " + wide, true, true}};
    driverDate = now - 400 * kDay;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.terms);
        parts.config.SetMessage("tandc", c.terms);
        parts.launch.launchState = LaunchState::LoadPreferences;
        const std::vector<TextItem> runs = RunsAfterState3();
        ASSERT_GE(runs.size(), 3u);
        const TextItem& lastTerms = runs[runs.size() - 3];
        const TextItem& warning = runs[runs.size() - 2];
        EXPECT_EQ(warning.text, "Driver 400 days old.%n ");
        EXPECT_EQ(warning.rect.y > lastTerms.rect.y, c.ownLine);
        EXPECT_EQ(lastTerms.wrapped, c.wrapped);
        EXPECT_EQ(lastTerms.lineBreak, c.ownLine && !c.wrapped) << "only the terms text breaks its lines";
        window->Destroy();
        ASSERT_TRUE(PumpUntil([] { return LauncherWindow::Get() == nullptr; }));
        window = nullptr;
    }
}

TEST_F(DriverAgeWarningGui, AYoungerDriverAddsNothing) {
    driverDate = now - 364 * kDay;
    std::vector<TextItem> runs = RunsAfterState3();
    EXPECT_EQ(runs.size(), 3u);
    EXPECT_EQ(asked, 1);
}

}  // namespace kv
