// Whole launches of the real program: a fresh install, a start over an intact
// install, a damaged file fetched again, and the client's exit code passed on.
#include "E2eGame.h"

#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

namespace kv {

namespace {

// Each test gets its own E2eGame, served once before the body runs; the expected counts of file
// requests start from that served set.
class LaunchE2eTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(game.Serve()) << game.Error(); }

    // One launch that must end on its own without a message box; its status.
    int RunToEnd(const std::string& query = "") {
        auto launcher = query.empty() ? game.Launch() : game.LaunchWithQuery(query);
        EXPECT_TRUE(launcher->Started());
        int status = -1;
        EXPECT_TRUE(launcher->WaitForExit(E2eGame::kLaunchMs, status)) << "the launcher did not end";
        EXPECT_EQ(launcher->FatalText(), "");
        // Kept so a test can match the launcher's process id against what the client recorded.
        launcherPid = launcher->Pid();
        return status;
    }

    void ExpectInstallMatchesServer() {
        for (const std::string& name : game.ServedNames())
            EXPECT_TRUE(game.InstalledBytes(name) == game.ServedBytes(name)) << name << " differs from the served file";
        EXPECT_THAT(game.StrayInstalledNames(), ::testing::IsEmpty());
    }

    E2eGame game;
    pid_t launcherPid = -1;
};

TEST_F(LaunchE2eTest, FreshInstallDownloadsEveryFileStartsTheClientAndEndsWithItsExitCode) {
    game.SetClientParameter("exitcode", "42");
    // Served again after the parameter is set, so the served document carries exitcode=42 for the
    // client.
    ASSERT_TRUE(game.Serve()) << game.Error();

    EXPECT_EQ(RunToEnd(), 42);

    ExpectInstallMatchesServer();
    for (const std::string& name : game.ServedNames())
        EXPECT_EQ(game.FileRequests(name), 1u) << name;
    struct stat status {};
    ASSERT_EQ(::stat((game.InstallFolder() + "/" + E2eGame::kBinaryName).c_str(), &status), 0);
    // 0100 is the owner's execute bit.
    EXPECT_EQ(status.st_mode & 0100, 0100u) << "the client must be executable";

    // The client got the document's parameters and the launcher's process id.
    const auto record = game.ClientRecord();
    ASSERT_FALSE(record.empty()) << "the client never ran";
    char launcherHex[32];
    // The client's record shows the launcher's id as uppercase hex without padding, e.g. pid 4660
    // appears as "1234".
    std::snprintf(launcherHex, sizeof launcherHex, "%llX", static_cast<unsigned long long>(launcherPid));
    EXPECT_THAT(record[0], ::testing::HasSubstr("[launcher] [" + std::string(launcherHex) + "]"));
    EXPECT_THAT(record[0], ::testing::HasSubstr("[exitcode] [42]"));
}

TEST_F(LaunchE2eTest, SecondStartDownloadsNothingAndStartsTheClient) {
    ASSERT_EQ(RunToEnd(), 0);
    const size_t requestsOfFirstStart = game.FileRequests();
    // A fresh install requests each served file exactly once, so the count equals the number of
    // served names.
    ASSERT_EQ(requestsOfFirstStart, game.ServedNames().size());
    // Cleared so the check below sees only the second start's client run.
    game.ForgetClientRecord();

    EXPECT_EQ(RunToEnd(), 0);

    EXPECT_EQ(game.FileRequests(), requestsOfFirstStart) << "a file was downloaded again";
    EXPECT_FALSE(game.ClientRecord().empty()) << "the client did not start the second time";
    ExpectInstallMatchesServer();
}

TEST_F(LaunchE2eTest, DamagedOrMissingFileIsDownloadedAgainAndOnlyThatFile) {
    ASSERT_EQ(RunToEnd(), 0);
    struct Damage {
        const char* what;
        void (*apply)(const std::string& path);
    };
    const Damage damages[] = {
        {"one byte changed",
         [](const std::string& path) {
             std::string bytes;
             ReadWholeFile(path, bytes);
             // Flips one bit of the middle byte, e.g. 'a' (0x61) becomes 'A' (0x41); the size
             // stays the same, so only a check of the contents can notice.
             bytes[bytes.size() / 2] ^= 0x20;
             WriteWholeFile(path, bytes);
         }},
        {"cut short",
         [](const std::string& path) {
             std::string bytes;
             ReadWholeFile(path, bytes);
             // Keeps the first third of the file.
             WriteWholeFile(path, bytes.substr(0, bytes.size() / 3));
         }},
        {"removed", [](const std::string& path) { std::remove(path.c_str()); }},
    };
    // Counts the first start's request; each damage adds one, so after all three, world.pak has
    // been requested 4 times while the other files stay at 1.
    size_t expectedWorldRequests = 1;
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        damage.apply(game.InstallFolder() + "/world.pak");
        EXPECT_EQ(RunToEnd(), 0);
        EXPECT_EQ(game.FileRequests("world.pak"), ++expectedWorldRequests);
        EXPECT_EQ(game.FileRequests("textures.pak"), 1u);
        EXPECT_EQ(game.FileRequests(E2eGame::kBinaryName), 1u);
        ExpectInstallMatchesServer();
    }
}

// The process status is the low 8 bits of the client's exit code. The code
// comes with the configuration URI's query, which the client gets after the
// document's parameters.
TEST_F(LaunchE2eTest, ClientExitCodeIsTheLaunchersStatus) {
    const struct {
        const char* clientExitCode;
        int status;
    } cases[] = {{"0", 0}, {"1", 1}, {"255", 255}, {"300", 44}};
    for (const auto& exitCase : cases) {
        SCOPED_TRACE(exitCase.clientExitCode);
        EXPECT_EQ(RunToEnd(std::string("exitcode=") + exitCase.clientExitCode), exitCase.status);
        const auto record = game.ClientRecord();
        ASSERT_FALSE(record.empty());
        // EndsWith shows the query's parameter comes last, after the document's own.
        EXPECT_THAT(record[0], ::testing::EndsWith(std::string("[exitcode] [") + exitCase.clientExitCode + "]"));
    }
}

}  // namespace

}  // namespace kv
