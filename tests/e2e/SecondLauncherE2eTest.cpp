// Two real launchers side by side: the second one's tidying at its start
// leaves the first one's sockets alone, however each spells the runtime
// folder, so the first one's client still connects and the game runs.
#include "E2eGame.h"
#include "support/LauncherProcess.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace kv {

namespace {

bool Exists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

// The socket a launcher listens at for its client's messages.
std::string SocketPath(const std::string& folder, pid_t launcher) {
    char name[64];
    std::snprintf(name, sizeof name, "/KV2LauncherConnection_%llX_i", static_cast<unsigned long long>(launcher));
    return folder + name;
}

}  // namespace

TEST(SecondLauncher, StartingBesideALiveOneLeavesItsClientsSockets) {
    E2eGame game;
    const std::string connectNow = game.Home() + "/connect-now";
    game.SetClientParameter("connectwhen", connectNow);
    game.SetClientParameter("exitcode", "42");
    ASSERT_TRUE(game.Serve()) << game.Error();
    const std::string runtime = game.Home() + "/run";
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);

    // The first spells the folder with a trailing slash; its client is slow to connect.
    auto first = game.Launch({"--configURI", game.ConfigUri()}, {{"XDG_RUNTIME_DIR", runtime + "/"}});
    ASSERT_TRUE(first->Started());
    const std::string socket = SocketPath(runtime + "/kelvane", first->Pid());
    ASSERT_TRUE(E2eGame::WaitForPath(socket));

    // The second tidies before it meets its own fatal error and shows its box.
    auto second = game.Launch({"--configURI", "ftp://x"}, {{"XDG_RUNTIME_DIR", runtime}});
    const E2eGame::FatalEnd end = E2eGame::AnswerFatalBox(*second);
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.status, 3);
    EXPECT_TRUE(Exists(socket)) << "the second launcher removed the first one's sockets";

    ASSERT_TRUE(WriteWholeFile(connectNow, ""));
    int status = -1;
    ASSERT_TRUE(first->WaitForExit(E2eGame::kLaunchMs, status));
    EXPECT_EQ(status, 42) << "the first launcher's client could not connect";
}

}  // namespace kv
