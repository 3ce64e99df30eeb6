// How the launcher ends with a client that does not end well: one that stops
// loading early, one that never closes when asked, one of a newer protocol.
#include "E2eGame.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace kv {

namespace {

// True once no process runs the program (bounded wait).
bool WaitUntilNoProcessRuns(const std::string& program) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        bool running = false;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
            std::error_code linkError;
            const auto target = std::filesystem::read_symlink(entry.path() / "exe", linkError);
            running = running || (!linkError && target.string() == program);
        }
        if (!running)
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

class ClientEndE2eTest : public ::testing::Test {
protected:
    E2eGame game;
};

// Ending below 25 % after the handshake points to the graphics mode: the prompt
// opens (no fatal box), and declining it ends the launcher with the client's
// exit code.
TEST_F(ClientEndE2eTest, ClientEndingBelowAQuarterLeadsToTheGraphicsPrompt) {
    game.SetClientParameter("scenario", "early");
    game.SetClientParameter("exitcode", "3");
    ASSERT_TRUE(game.Serve()) << game.Error();
    auto launcher = game.Launch();

    EXPECT_TRUE(launcher->DismissErrorBox(E2eGame::kLaunchMs)) << "the graphics prompt did not open";
    int status = -1;
    ASSERT_TRUE(launcher->WaitForExit(E2eGame::kLaunchMs, status));
    EXPECT_EQ(launcher->FatalText(), "") << "the prompt is no fatal error";
    EXPECT_EQ(status, 3);
    EXPECT_FALSE(game.ClientRecord().empty());
}

// The client asks to quit, is told to close and ignores it: after the kill
// timer's countdown (eleven ticks of more than 250 ms) it is ended with 1337,
// whose low 8 bits are the launcher's status.
TEST_F(ClientEndE2eTest, ClientIgnoringCloseIsEndedAfterTheCountdown) {
    game.SetClientParameter("scenario", "ignoreclose");
    game.SetClientParameter("askquit", "1");
    ASSERT_TRUE(game.Serve()) << game.Error();
    const auto start = std::chrono::steady_clock::now();
    auto launcher = game.Launch();

    int status = -1;
    ASSERT_TRUE(launcher->WaitForExit(E2eGame::kLaunchMs, status)) << "the client was not ended";
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(11 * 250))
        << "ended before the countdown ran out";
    EXPECT_EQ(launcher->FatalText(), "");
    const auto record = game.ClientRecord();
    ASSERT_FALSE(record.empty());
    bool toldToClose = false;
    for (const std::string& line : record)
        toldToClose = toldToClose || line.rfind("recv 11 ", 0) == 0;
    EXPECT_TRUE(toldToClose) << "the client was never asked to close";
    EXPECT_TRUE(WaitUntilNoProcessRuns(game.InstallFolder() + "/" + E2eGame::kBinaryName)) << "the client still runs";
    EXPECT_EQ(status, 1337 & 0xff);
}

TEST_F(ClientEndE2eTest, ClientOfANewerProtocolIsFatal21) {
    game.SetClientParameter("scenario", "badversion");
    ASSERT_TRUE(game.Serve()) << game.Error();
    auto launcher = game.Launch();

    const E2eGame::FatalEnd end = E2eGame::AnswerFatalBox(*launcher);

    EXPECT_TRUE(end.boxShown);
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.status, 21);
    EXPECT_EQ(end.text, std::string(E2eTexts::kBadVersion) + " (21)");
}

}  // namespace

}  // namespace kv
