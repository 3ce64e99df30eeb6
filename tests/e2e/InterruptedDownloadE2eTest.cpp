// A launcher killed in the middle of a download leaves nothing half-written,
// and the next start completes the install.
#include "E2eGame.h"

#include <signal.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace kv {

namespace {

// Waits (bounded) until the server has seen a request for the file.
bool WaitForRequest(const E2eGame& game, const std::string& name, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (game.FileRequests(name) == 0) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TEST(InterruptedDownloadE2eTest, KilledMidDownloadThenStartedAgainCompletesWithNoStrayFile) {
    E2eGame game;
    // The big file stops after its first bytes and is held until the end.
    ASSERT_TRUE(game.Serve({"--fault-match", "world.pak", "--stall-after", "4096"})) << game.Error();
    {
        auto launcher = game.Launch();
        ASSERT_TRUE(WaitForRequest(game, "world.pak", std::chrono::milliseconds(E2eGame::kLaunchMs)));
        ASSERT_EQ(::kill(launcher->Pid(), SIGKILL), 0);
        int status = -1;
        ASSERT_TRUE(launcher->WaitForExit(E2eGame::kLaunchMs, status));
        EXPECT_EQ(status, 128 + SIGKILL);
    }
    // A kill can land while a file is being saved; under its own name a file
    // is whole or absent.
    EXPECT_EQ(game.InstalledBytes("world.pak"), "") << "a half-received file was written";
    for (const std::string& name : game.ServedNames()) {
        const std::string installed = game.InstalledBytes(name);
        EXPECT_TRUE(installed.empty() || installed == game.ServedBytes(name)) << name << " is half-written";
    }

    ASSERT_TRUE(game.Serve()) << game.Error();
    auto launcher = game.Launch();
    int status = -1;
    ASSERT_TRUE(launcher->WaitForExit(E2eGame::kLaunchMs, status));
    EXPECT_EQ(launcher->FatalText(), "");
    EXPECT_EQ(status, 0);
    for (const std::string& name : game.ServedNames())
        EXPECT_TRUE(game.InstalledBytes(name) == game.ServedBytes(name)) << name;
    // A temporary file of a save the kill cut short is removed by this start.
    EXPECT_THAT(game.StrayInstalledNames(), ::testing::IsEmpty());
}

}  // namespace

// A temporary file of big.pak is on disk: its save has begun.
bool SavingBigFile(const E2eGame& game) {
    for (const std::string& name : game.StrayInstalledNames()) {
        if (name.find("big.pak") != std::string::npos)
            return true;
    }
    return false;
}

// The kill lands while a large file is being saved (its temporary file is on
// disk): the next start must finish the install and leave nothing else behind.
TEST(InterruptedDownloadE2eTest, KilledWhileSavingThenStartedAgainLeavesNoTemporaryFile) {
    E2eGame game;
    game.PutFile("big.pak", std::string(96 << 20, 'k'));  // packs and expands fast, takes a while to write
    ASSERT_TRUE(game.Serve()) << game.Error();
    {
        auto launcher = game.Launch();
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(E2eGame::kLaunchMs);
        while (!SavingBigFile(game) && std::chrono::steady_clock::now() < end)
            std::this_thread::yield();
        ASSERT_TRUE(SavingBigFile(game)) << "the save was never caught on disk";
        ASSERT_EQ(::kill(launcher->Pid(), SIGKILL), 0);
        int status = -1;
        ASSERT_TRUE(launcher->WaitForExit(E2eGame::kLaunchMs, status));
    }
    for (const std::string& name : game.ServedNames()) {
        const std::string installed = game.InstalledBytes(name);
        EXPECT_TRUE(installed.empty() || installed == game.ServedBytes(name)) << name << " is half-written";
    }

    auto launcher = game.Launch();
    int status = -1;
    ASSERT_TRUE(launcher->WaitForExit(E2eGame::kLaunchMs, status));
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(game.InstalledBytes("big.pak") == game.ServedBytes("big.pak"));
    EXPECT_THAT(game.StrayInstalledNames(), ::testing::IsEmpty());
}

}  // namespace kv
