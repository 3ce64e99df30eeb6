// The real launcher when the client's pipes cannot be made, and beside
// another launcher of its own process id: each runs in a process namespace
// of its own (so its id is 1) and, where a case needs one, in a mount
// namespace of its own whose mounts no other process sees.
#include "E2eGame.h"
#include "support/LauncherProcess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace kv {

namespace {

const std::map<std::string, std::string> kEnglish{{"LANGUAGE", "en"}, {"LANG", "C.UTF-8"}, {"LC_ALL", ""}};

// The launcher with the arguments, run by a shell script (which is given the
// pipe folder as $1, then the launcher and its arguments) as process 1 of
// namespaces of its own: a user namespace where this user is root, so that
// it works unprivileged too, a mount namespace and a process namespace.
std::unique_ptr<LauncherProcess> LaunchAsProcessOne(E2eGame& game, const std::string& runtime,
                                                    const std::string& script,
                                                    const std::vector<std::string>& arguments,
                                                    const std::string& errorFile = {}) {
    std::vector<std::string> command{"--map-root-user", "--mount", "--pid", "--kill-child", "--", "/bin/sh", "-ec"};
    command.insert(command.end(), {script, "sh", runtime + "/kelvane", KV_BUILD_DIR "/kelvane-launcher"});
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::map<std::string, std::string> environment = kEnglish;
    environment["XDG_RUNTIME_DIR"] = runtime;
    return std::make_unique<LauncherProcess>(game.Home(), command, environment, "/usr/bin/unshare", errorFile);
}

// Whether this system lets a user make the namespaces LaunchAsProcessOne uses.
bool NamespacesAllowed() {
    return RunCommand("unshare --map-root-user --mount --pid --kill-child -- true") == 0;
}

// A runtime folder of this user alone, with the pipe folder in it.
std::string MakeRuntimeFolder(const std::string& path) {
    std::filesystem::create_directories(path + "/kelvane");
    for (const std::string& folder : {path, path + "/kelvane"})
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    return path;
}

// The lines of the launcher's own on its standard error.
std::vector<std::string> FatalLines(const std::string& errors) {
    std::vector<std::string> lines;
    std::istringstream in(errors);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("kelvane-launcher: ", 0) == 0)
            lines.push_back(line);
    return lines;
}

}  // namespace

// Pipes that cannot be made are a fatal error before anything is fetched or
// started: the box names the pipe folder and the cause, which standard error
// tells as well, and the game is neither downloaded nor run.
TEST(Pipes, PipesThatCannotBeMadeEndTheLaunchBeforeTheGameIsFetched) {
    if (!NamespacesAllowed())
        GTEST_SKIP() << "no user, mount and process namespaces can be made here";
    const struct {
        const char* name;
        const char* script;  // prepares the pipe folder $1, then runs the rest
        const char* cause;
    } cases[] = {
        {"a read-only pipe folder", "mount --bind \"$1\" \"$1\"; mount -o remount,bind,ro \"$1\"; shift; exec \"$@\"",
         "Read-only file system"},
        {"a pipe folder out of inodes", "mount -t tmpfs -o mode=0700,nr_inodes=1 kv \"$1\"; shift; exec \"$@\"",
         "No space left on device"},
        {"a folder in place of the lock file", "mkdir \"$1/KV2LauncherConnection_1.lock\"; shift; exec \"$@\"",
         "Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        E2eGame game;
        ASSERT_TRUE(game.Serve()) << game.Error();
        const std::string runtime = MakeRuntimeFolder(game.Home() + "/run");
        const std::string errorFile = game.Home() + "/stderr.txt";
        auto launcher = LaunchAsProcessOne(game, runtime, c.script, {"--configURI", game.ConfigUri()}, errorFile);
        const E2eGame::FatalEnd end = E2eGame::AnswerFatalBox(*launcher);
        EXPECT_TRUE(end.boxShown) << "the failure must be shown";
        ASSERT_TRUE(end.ended);
        EXPECT_EQ(end.status, 19);
        EXPECT_THAT(end.text, ::testing::HasSubstr(runtime + "/kelvane"));
        EXPECT_THAT(end.text, ::testing::HasSubstr(c.cause));
        std::string errors;
        ReadWholeFile(errorFile, errors);
        EXPECT_THAT(FatalLines(errors),
                    ::testing::ElementsAre(::testing::AllOf(::testing::HasSubstr(runtime + "/kelvane"),
                                                            ::testing::HasSubstr(c.cause))))
            << errors;
        EXPECT_EQ(game.FileRequests(), 0u) << "the game was fetched";
        EXPECT_THAT(game.ClientRecord(), ::testing::IsEmpty()) << "the game was started";
    }
}

// Two launchers of one process id share the runtime folder, the first one's
// game slow to connect: the second takes names of its own and tells its game
// so, each game is served by its own launcher, and both end with their
// game's code.
TEST(Pipes, LaunchersOfOneProcessIdEachServeTheirOwnGame) {
    if (!NamespacesAllowed())
        GTEST_SKIP() << "no user, mount and process namespaces can be made here";
    E2eGame first;
    const std::string connectNow = first.Home() + "/connect-now";
    first.SetClientParameter("connectwhen", connectNow);
    first.SetClientParameter("exitcode", "42");
    ASSERT_TRUE(first.Serve()) << first.Error();
    E2eGame second;
    second.SetClientParameter("exitcode", "43");
    ASSERT_TRUE(second.Serve()) << second.Error();
    const std::string runtime = MakeRuntimeFolder(first.Home() + "/run");
    const char* asItIs = "shift; exec \"$@\"";

    auto firstLauncher = LaunchAsProcessOne(first, runtime, asItIs, {"--configURI", first.ConfigUri()});
    ASSERT_TRUE(E2eGame::WaitForPath(runtime + "/kelvane/KV2LauncherConnection_1_i"));
    auto secondLauncher = LaunchAsProcessOne(second, runtime, asItIs, {"--configURI", second.ConfigUri()});
    int status = -1;
    ASSERT_TRUE(secondLauncher->WaitForExit(E2eGame::kLaunchMs, status));
    EXPECT_EQ(status, 43);
    EXPECT_EQ(secondLauncher->FatalText(), "");
    const std::vector<std::string> secondRecord = second.ClientRecord();
    ASSERT_FALSE(secondRecord.empty());
    EXPECT_THAT(secondRecord[0], ::testing::HasSubstr("[launcher] [100000001]"));

    ASSERT_TRUE(WriteWholeFile(connectNow, ""));
    ASSERT_TRUE(firstLauncher->WaitForExit(E2eGame::kLaunchMs, status));
    EXPECT_EQ(status, 42) << "the first launcher's game was not served";
    EXPECT_EQ(firstLauncher->FatalText(), "");
    const std::vector<std::string> firstRecord = first.ClientRecord();
    ASSERT_FALSE(firstRecord.empty());
    EXPECT_THAT(firstRecord[0], ::testing::HasSubstr("[launcher] [1]"));
}

}  // namespace kv
