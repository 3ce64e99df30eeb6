// The real program killed with a crash signal by another process: its crash
// handling reports nothing (no hook is set) and the signal ends it at once,
// never a handler running into itself.
#include "support/LauncherProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace kv {

namespace {

const std::map<std::string, std::string> kEnglish{{"LANGUAGE", "en"}, {"LANG", "C.UTF-8"}, {"LC_ALL", ""}};

// The launcher waiting for the player, its fatal box open.
bool WaitForFatalBox(const LauncherProcess& launcher) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        if (!launcher.FatalText().empty())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

class CrashSignalE2eTest : public testing::TestWithParam<int> {};

TEST_P(CrashSignalE2eTest, EndsTheLauncherWithinSeconds) {
    const int sent = GetParam();
    TempDir home;
    LauncherProcess launcher(home.Path(), {"--configURI", "kv-launch://127.0.0.1:1/game_config.ws"}, kEnglish);
    ASSERT_TRUE(launcher.Started());
    ASSERT_TRUE(WaitForFatalBox(launcher));
    ASSERT_EQ(kill(launcher.Pid(), sent), 0);
    int status = -1;
    ASSERT_TRUE(launcher.WaitForExit(5000, status)) << "still running after signal " << sent;
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's own handler, put back after ours, ends it its own way.
    EXPECT_NE(status, 0);
#else
    EXPECT_EQ(status, 128 + sent);
#endif
}

INSTANTIATE_TEST_SUITE_P(Signals, CrashSignalE2eTest, testing::Values(SIGSEGV, SIGABRT),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGSEGV ? "Segv" : "Abrt");
                         });

}  // namespace

}  // namespace kv
