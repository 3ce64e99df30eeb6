#include "launcher/app/StartupPolicy.h"

#include "libs/platform/CurrentProcess.h"
#include "support/ClientTestRig.h"
#include "support/TempDir.h"

#include "BuildConfig.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

namespace kv {

namespace {

TEST(StartupPolicy, TheConfigurationIsTheOptionsOrTheBuiltInOne) {
    const std::string builtIn = std::string("https://") + KV_CONFIG_HOST + "/k=5/l=$(Language:0)/game_config.ws";
    const struct {
        ArgumentList arguments;
        std::string uri;
    } cases[] = {
        {{"prog", "--configURI", "https://h/x"}, "https://h/x"},
        {{"prog", "--useAngle", "true", "--configURI", "x"}, "x"},
        {{"prog", "-v", "--configURI", "x"}, builtIn},  // at an even position it is no option
        {{"prog", "--configURI"}, builtIn},
        {{"prog", "--configURI", ""}, builtIn},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StartupPolicy::ConfigUri(CommandLineOptions(c.arguments)), c.uri) << c.arguments.size();
}

// Without Steam's library beside the launcher, Steam is not asked and the
// arguments are the bytes the program was started with.
TEST(StartupPolicy, WithoutSteamsLibraryTheProgramsOwnArgumentsCount) {
    TempDir folder;
    StartupPolicy policy(folder.Path());
    EXPECT_EQ(policy.State(), SteamState::NoLibrary);
    EXPECT_FALSE(policy.StartedBySteam());
    const ArgumentList arguments = policy.Arguments({"not", "these"}).Arguments();
    const std::vector<std::string> started = StartArguments();
    ASSERT_FALSE(started.empty());
    ASSERT_EQ(arguments.size(), started.size());
    EXPECT_EQ(arguments[0], CommandLineOptions::Utf8ToEightBit(started[0]));
}

// The pipes' folder is used only when it is this user's alone and the
// sockets' paths fit the system's limit (108 bytes), and the start makes the
// sockets and their lock there; otherwise the player is told the folder's
// path and the cause, and why when others could reach it.
TEST(StartupPolicy, PipesThatCannotBeMadeAreToldWithTheFolderAndWhy) {
    enum class Made { Nothing, OpenToOthers, AFile, TooDeep, AFolderForTheLock };
    const struct {
        Made made;
        bool problem;
        int error;
        bool othersLine;
    } cases[] = {
        {Made::Nothing, false, 0, false},
        {Made::OpenToOthers, true, EACCES, true},
        {Made::AFile, true, ENOTDIR, false},
        {Made::TooDeep, true, ENAMETOOLONG, false},
        {Made::AFolderForTheLock, true, EISDIR, false},
    };
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    const std::string before = saved ? saved : "";
    for (const auto& c : cases) {
        TempDir runtime;
        std::string base = runtime.Path();
        if (c.made == Made::TooDeep) {
            base += "/" + std::string(100 - base.size(), 'd');  // a folder like any other, too deep for a socket
            std::filesystem::create_directory(base);
        }
        const std::string pipes = base + "/kelvane";
        if (c.made == Made::OpenToOthers) {
            std::filesystem::create_directory(pipes);
            std::filesystem::permissions(pipes, std::filesystem::perms::all);
        } else if (c.made == Made::AFile) {
            ASSERT_TRUE(WriteWholeFile(pipes, "x"));
        } else if (c.made == Made::AFolderForTheLock) {
            std::filesystem::create_directories(pipes + "/" + ClientLink::ConnectionName(CurrentProcessId()) + ".lock");
            std::filesystem::permissions(pipes, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace);
        }
        setenv("XDG_RUNTIME_DIR", base.c_str(), 1);
        RiggedClientLink rigged(CurrentProcessId());
        const auto problem = StartupPolicy::OpenPipes(rigged.link, "Error");
        ASSERT_EQ(problem.has_value(), c.problem) << static_cast<int>(c.made);
        EXPECT_EQ(rigged.link.OwnServerFiles().empty(), c.problem);
        if (!problem)
            continue;
        EXPECT_EQ(problem->fatalCode, FatalCode::FolderNotWritable);
        EXPECT_EQ(problem->messageKey.rfind("Error: " + pipes, 0), 0u) << problem->messageKey;
        EXPECT_EQ(problem->messageKey.find("must be a folder of this user alone") != std::string::npos, c.othersLine)
            << problem->messageKey;
        EXPECT_EQ(problem->errorPair.code, c.error);
    }
    if (saved)
        setenv("XDG_RUNTIME_DIR", before.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace

}  // namespace kv
