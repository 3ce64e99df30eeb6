// The end of a player's session reaches the real launcher as a signal (SIGTERM
// at a logout, SIGHUP, SIGINT): it ends as its Close button would, storing
// what the client sent and leaving nothing behind, and never ends the client.
#include "SessionGame.h"

#include <signal.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace kv {

namespace {

class SessionEndE2eTest : public ::testing::Test, protected SessionGame {
protected:
    // Every file in the launcher's folder of sockets: the sockets and their
    // owner's lock file alike.
    std::vector<std::string> FilesBesideSockets() const {
        std::vector<std::string> files;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(RuntimeFolder() + "/kelvane", error))
            files.push_back(entry.path().filename());
        return files;
    }
};

// A logout while the client files come: the transfers stop, the partial file
// and the socket files go, and the launcher ends as Close would (status 0).
TEST_F(SessionEndE2eTest, SigtermDuringTheDownloadLeavesNothingBehind) {
    ASSERT_TRUE(game.Serve({"--fault-match", "world.pak", "--stall-after", "4096"})) << game.Error();
    auto launcher = Launch();
    ASSERT_TRUE(WaitUntil([&] {
        for (const std::string& name : game.StrayInstalledNames()) {
            if (name.rfind("world.pak.partial-", 0) == 0)
                return true;
        }
        return false;
    })) << "the save of world.pak never began";
    ASSERT_THAT(SocketFiles(), ::testing::SizeIs(2)) << "the client's sockets wait for it";

    ASSERT_EQ(::kill(launcher->Pid(), SIGTERM), 0);

    EXPECT_EQ(EndsWith(*launcher), 0);
    EXPECT_EQ(launcher->FatalText(), "");
    EXPECT_THAT(game.StrayInstalledNames(), ::testing::IsEmpty());
    EXPECT_THAT(SocketFiles(), ::testing::IsEmpty());
    EXPECT_TRUE(Record().empty()) << "a client was started after the end began";
}

// A logout while the game runs: the client is told to close, sends its window
// record and ends on its own; the record is in the settings file.
TEST_F(SessionEndE2eTest, SigtermWhileTheClientRunsStoresItsWindowRecord) {
    game.SetClientParameter("wait", "1");
    game.SetClientParameter("positiononclose", "1");
    game.SetClientParameter("position", "321,123");
    game.SetClientParameter("exitcode", "5");
    ASSERT_TRUE(game.Serve()) << game.Error();
    auto launcher = Launch();
    ASSERT_TRUE(WaitUntil([&] { return ClientGot("recv 31 "); })) << "the client's window never came up";
    ASSERT_EQ(StoredWindowRecord(), "");

    ASSERT_EQ(::kill(launcher->Pid(), SIGTERM), 0);

    EndsWith(*launcher);
    EXPECT_EQ(launcher->FatalText(), "");
    const auto record = Record();
    EXPECT_TRUE(HasLine(record, "recv 11 ")) << "the client was not told to close";
    EXPECT_TRUE(HasLine(record, "exit 5")) << "the client did not end on its own";
    EXPECT_EQ(StoredWindowRecord(), kStoredWindowRecord);
    EXPECT_THAT(SocketFiles(), ::testing::IsEmpty());
    EXPECT_THAT(game.StrayInstalledNames(), ::testing::IsEmpty());
}

// A logout before the client has opened its pipes: the end waits for it, and
// its handshake is answered with the close in place of the title.
TEST_F(SessionEndE2eTest, SigtermBeforeTheClientConnectedIsPassedOnAtItsHandshake) {
    game.SetClientParameter("connectdelay", "1500");
    game.SetClientParameter("wait", "1");
    ASSERT_TRUE(game.Serve()) << game.Error();
    auto launcher = Launch();
    ASSERT_TRUE(WaitUntil([&] { return HasLine(Record(), "args "); })) << "the client never started";
    ASSERT_EQ(ClientPid(Record()), 0) << "connected already";

    ASSERT_EQ(::kill(launcher->Pid(), SIGTERM), 0);

    EXPECT_EQ(EndsWith(*launcher), 0);
    const auto record = Record();
    EXPECT_TRUE(HasLine(record, "recv 1 ")) << "the handshake was not answered";
    EXPECT_TRUE(HasLine(record, "recv 11 ")) << "the close was not passed on";
    EXPECT_FALSE(HasLine(record, "recv 28 ")) << "the title went out in place of the close";
    EXPECT_TRUE(HasLine(record, "exit 0")) << "the client did not end on its own";
    EXPECT_THAT(SocketFiles(), ::testing::IsEmpty());
}

// A client that holds its end back (it reports its window record when told
// to close, stops the kill timer and lingers): a second signal ends the
// launcher at once, as that signal would, and an end without progress does so
// by itself a few seconds later, once the record that came meanwhile is
// stored. The client runs on; neither its sockets nor their lock file stay.
TEST_F(SessionEndE2eTest, SecondSignalOrAStalledEndEndsAtOnceWithoutEndingTheClient) {
    game.SetClientParameter("scenario", "stopkill");
    game.SetClientParameter("linger", "120000");
    game.SetClientParameter("positiononclose", "1");
    game.SetClientParameter("position", kWindowAt);
    ASSERT_TRUE(game.Serve()) << game.Error();
    struct Case {
        const char* name;
        int second;  // 0: none
        int status;
        bool recordCameFirst;  // the second signal may come before the record
    } cases[] = {{"second signal", SIGINT, 128 + SIGINT, false}, {"stalled end", 0, 128 + SIGTERM, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game.ForgetClientRecord();
        ForgetStoredWindowRecord();
        auto launcher = Launch();
        ASSERT_TRUE(WaitUntil([&] { return ClientGot("recv 31 "); })) << "the client's window never came up";
        ASSERT_EQ(::kill(launcher->Pid(), SIGTERM), 0);
        ASSERT_TRUE(WaitUntil([&] { return ClientGot("recv 11 "); })) << "the client was not told to close";
        if (c.second != 0) {
            ASSERT_EQ(::kill(launcher->Pid(), c.second), 0);
        }

        EXPECT_EQ(EndsWith(*launcher), c.status);
        if (c.recordCameFirst) {
            EXPECT_EQ(StoredWindowRecord(), kStoredWindowRecord);
        }
        const pid_t client = ClientPid(Record());
        EXPECT_TRUE(ProcessRuns(client)) << "the client was ended";
        EXPECT_FALSE(ClientGot("exit ")) << "the client was ended";
        EXPECT_THAT(FilesBesideSockets(), ::testing::IsEmpty()) << "sockets or their lock file left behind";
        ::kill(client, SIGKILL);
    }
}

// A folder where the settings file should be: the record cannot be stored,
// which the launcher says on its standard error, and it leaves no temporary
// file beside that folder at any of its stores.
TEST_F(SessionEndE2eTest, SettingsNameTakenByAFolderIsToldAndLeavesNothingBeside) {
    game.SetClientParameter("wait", "1");
    game.SetClientParameter("positiononclose", "1");
    game.SetClientParameter("position", kWindowAt);
    ASSERT_TRUE(game.Serve()) << game.Error();
    const std::string configFolder = LauncherProcess::ConfigHome(game.Home());
    std::filesystem::create_directories(configFolder + "/Kelvane.conf");
    const std::string errorFile = game.Home() + "/stderr.txt";
    LauncherProcess launcher(game.Home(), {"--configURI", game.ConfigUri()},
                             {{"LANGUAGE", "en"}, {"LANG", "C.UTF-8"}, {"XDG_RUNTIME_DIR", RuntimeFolder()}}, {},
                             errorFile);
    ASSERT_TRUE(WaitUntil([&] { return ClientGot("recv 31 "); })) << "the client's window never came up";

    ASSERT_EQ(::kill(launcher.Pid(), SIGTERM), 0);

    EXPECT_EQ(EndsWith(launcher), 0);
    std::string errors;
    ReadWholeFile(errorFile, errors);
    EXPECT_THAT(errors, ::testing::HasSubstr("kelvane-launcher: cannot store the settings in " + configFolder +
                                             "/Kelvane.conf: a folder has its name\n"));
    std::vector<std::string> beside;
    for (const auto& entry : std::filesystem::directory_iterator(configFolder))
        if (entry.path().filename().string().rfind("Kelvane", 0) == 0)
            beside.push_back(entry.path().filename());
    EXPECT_THAT(beside, ::testing::ElementsAre("Kelvane.conf"));
    EXPECT_THAT(SocketFiles(), ::testing::IsEmpty());
}

// A client file whose name takes 250 of the 255 bytes a name may have is
// saved and started like any other.
TEST_F(SessionEndE2eTest, ClientFileWithALongNameIsInstalled) {
    const std::string longName = std::string(246, 'n') + ".pak";
    game.PutFile(longName, std::string(64 * 1024, 'L'));
    ASSERT_TRUE(game.Serve()) << game.Error();
    auto launcher = Launch();

    EXPECT_EQ(EndsWith(*launcher), 0);
    EXPECT_EQ(launcher->FatalText(), "");
    EXPECT_TRUE(game.InstalledBytes(longName) == game.ServedBytes(longName));
    EXPECT_THAT(game.StrayInstalledNames(), ::testing::IsEmpty());
}

// Under a file-size limit (ulimit -f) a client file that outgrows it is the
// full-disk case: the fatal box with code 16, not a silent death by SIGXFSZ.
TEST_F(SessionEndE2eTest, FileSizeLimitShowsTheFullDiskError) {
    ASSERT_TRUE(game.Serve()) << game.Error();
    auto launcher = std::make_unique<LauncherProcess>(
        game.Home(),
        std::vector<std::string>{"--fsize=262144", "--", std::string(KV_BUILD_DIR) + "/kelvane-launcher", "--configURI",
                                 game.ConfigUri()},
        std::map<std::string, std::string>{
            {"LANGUAGE", "en"}, {"LANG", "C.UTF-8"}, {"XDG_RUNTIME_DIR", RuntimeFolder()}},
        "/usr/bin/prlimit");

    const E2eGame::FatalEnd end = E2eGame::AnswerFatalBox(*launcher);

    EXPECT_TRUE(end.boxShown);
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.status, 16);
    EXPECT_THAT(end.text, ::testing::StartsWith(std::string(E2eTexts::kSaveError) + " (16)"));
    EXPECT_THAT(game.StrayInstalledNames(), ::testing::IsEmpty());
}

}  // namespace

}  // namespace kv
