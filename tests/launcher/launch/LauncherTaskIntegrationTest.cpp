// The launch state machine against the stand-in server on loopback: the
// configuration fetch with its five attempts, its content type, its failures,
// the document checks and a bounded Stop.
#include "TestLaunch.h"

#include "launcher/launch/LauncherTask.h"
#include "launcher/settings/BuiltinText.h"
#include "support/LoopbackPort.h"
#include "support/StandinServer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

namespace kv {

namespace {

using namespace std::chrono_literals;

// This parses to client "client bin" with two binaries, and params realm and mode whose values,
// one with a space, become client arguments. Its launcher version 224.1 is one the update test
// shows to be not newer.
const char kGoodDocument[] = "binary_name=client bin\nbinary_count=2\nparam=realm=eu west\nparam=mode=fast\n"
                             "launcher_version=224\nlauncher_sub_version=1\nmsg=loading_app_resources=Loading\n";

// A task with its fakes, run on its own "Download" thread.
class LaunchFixture : public testing::Test {
protected:
    // Language feeds the $(Language:0) placeholder in LaunchUri, so the requests go to l=2.
    void SetUp() override { launch.preferences.Set("Language", "2"); }

    // The document is written into the home folder and served as UTF-8; extra flags go after these
    // three.
    bool StartServer(const std::string& document, std::vector<std::string> flags = {}) {
        const std::string path = home / "game_config.txt";
        if (!WriteWholeFile(path, document))
            return false;
        flags.insert(flags.begin(), {"--config", path, "--config-utf8"});
        return server.Start(flags);
    }

    // An ASSERT in a helper returns only from the helper, so after a launch that never ends the
    // calling test still continues and should check its own state.
    void Run(const std::string& configUri) {
        launch.settings.configUri = configUri;
        launch.Task().StartThread();
        ASSERT_TRUE(launch.WaitForEnd()) << "the launch neither failed nor started the client";
    }

    // The link points at the server's HTTP port over the kv-launch scheme, and the optional query
    // is appended raw.
    std::string LaunchUri(const std::string& query = "") const {
        return "kv-launch://127.0.0.1:" + std::to_string(server.HttpPort()) + "/k=5/l=$(Language:0)/game_config.ws" +
               query;
    }

    TempDir home;
    TestLaunch launch{home.Path()};
    StandinServer server;
};

TEST_F(LaunchFixture, GoodDocumentLeadsToTheClientWithItsArguments) {
    ASSERT_TRUE(StartServer(kGoodDocument)) << server.Error();
    // An older setup program left from an update is removed with its folder.
    const std::string updateFolder = launch.cacheFolder + "/launcher/update";
    std::filesystem::create_directories(updateFolder);
    ASSERT_TRUE(WriteWholeFile(updateFolder + "/Kelvane-Setup.exe", "old"));
    // The query carries an escape and a placeholder, so the test can see which parts get decoded
    // or expanded on the way.
    Run(LaunchUri("?token=a%20b&x=$(Language:0)"));
    EXPECT_FALSE(std::filesystem::exists(updateFolder));
    ASSERT_TRUE(launch.fatalErrors.Errors().empty())
        << ToExitCode(launch.fatalErrors.Errors()[0].fatalCode) << "," << launch.fatalErrors.Errors()[0].subCode;
    ASSERT_TRUE(launch.starter.Started());

    const std::vector<std::string> log = server.LogLines();
    ASSERT_EQ(log.size(), 1u);
    // The path placeholder is filled from Language, and binaryType=2 follows the query, so it is
    // joined with &.
    EXPECT_NE(log[0].find("/k=5/l=2/game_config.ws?token=a"), std::string::npos) << log[0];
    EXPECT_NE(log[0].find("binaryType=2"), std::string::npos) << log[0];

    const ArgumentList arguments = launch.starter.Last().arguments;
    // Document params come first, then "launcher" and an id the test does not fix, then the link's
    // query pairs, neither decoded nor expanded.
    const ArgumentList expected{"realm",         "eu west", "mode",  "fast", "launcher",
                                arguments.at(5), "token",   "a%20b", "x",    "$(Language:0)"};
    EXPECT_EQ(arguments, expected);
    // The executable is the binary name, space included, under the cache folder's install folder.
    EXPECT_EQ(launch.starter.Last().executable, launch.cacheFolder + "/install/client bin");
    EXPECT_TRUE(launch.starter.Last().commandLine.ends_with("token a%20b x $(Language:0)"))
        << launch.starter.Last().commandLine;
    // Stop after the client has started still ends in Finished, and both chosen folders are left
    // in the preferences.
    launch.Task().Stop();
    EXPECT_EQ(launch.Task().State(), LaunchState::Finished);
    EXPECT_EQ(launch.preferences.Get("cache_folder"), launch.cacheFolder);
    EXPECT_EQ(launch.preferences.Get("user_folder"), launch.userFolder);
}

TEST_F(LaunchFixture, EveryWrongContentTypeIsRetriedAndTheFifthIsFatal6) {
    const char* contentTypes[] = {
        "text/html",
        "text/plain",
        "text/plain; charset=iso-8859-1",
        "text/plain;charset=ISO-8859-1",
        "application/octet-stream",
    };
    // Each type gets its own home, task and server, so attempts do not add up across rows. All
    // five, text/plain with or without a charset included, are refused. subCode carries the HTTP
    // status 200, and the server logs all five attempts before the fatal error.
    for (const char* contentType : contentTypes) {
        TempDir typeHome;
        TestLaunch type{typeHome.Path()};
        StandinServer typeServer;
        // The document is written into the fixture's home; only the task and server are new for
        // each row.
        const std::string path = home / "game_config.txt";
        ASSERT_TRUE(WriteWholeFile(path, kGoodDocument));
        ASSERT_TRUE(typeServer.Start({"--config", path, "--config-utf8", "--content-type", contentType}))
            << typeServer.Error();
        type.settings.configUri = "kv-launch://127.0.0.1:" + std::to_string(typeServer.HttpPort()) + "/game_config.ws";
        type.Task().StartThread();
        ASSERT_TRUE(type.WaitForEnd()) << contentType;
        const auto fatals = type.fatalErrors.Errors();
        ASSERT_EQ(fatals.size(), 1u) << contentType;
        EXPECT_EQ(fatals[0].fatalCode, FatalCode::ConfigContentType) << contentType;
        EXPECT_EQ(fatals[0].subCode, 200) << contentType;
        EXPECT_EQ(fatals[0].messageKey, type.preferences.Text(BuiltinTextId::ConfigurationLoadError));
        EXPECT_EQ(typeServer.LogLines().size(), 5u) << contentType;
        EXPECT_FALSE(type.starter.Started());
    }
}

TEST_F(LaunchFixture, FourFailedAttemptsThenAGoodOneContinue) {
    // The server fails the first four requests with 503, so the fifth and last allowed attempt
    // succeeds.
    ASSERT_TRUE(StartServer(kGoodDocument, {"--status", "503", "--fault-count", "4"})) << server.Error();
    Run(LaunchUri());
    EXPECT_TRUE(launch.fatalErrors.Errors().empty());
    EXPECT_TRUE(launch.starter.Started());
    EXPECT_EQ(server.LogLines().size(), 5u);
    EXPECT_EQ(launch.Task().ConfigAttempts(), 5u);
}

TEST_F(LaunchFixture, FiveFailedAttemptsGiveFatal7WithTheStatus) {
    ASSERT_TRUE(StartServer(kGoodDocument, {"--status", "503"})) << server.Error();
    Run(LaunchUri());
    const auto fatals = launch.fatalErrors.Errors();
    ASSERT_EQ(fatals.size(), 1u);
    EXPECT_EQ(fatals[0].fatalCode, FatalCode::ConfigFetch);
    EXPECT_EQ(fatals[0].subCode, 503);
    EXPECT_EQ(server.LogLines().size(), 5u);
    ASSERT_FALSE(launch.window.Progress().empty());
    // The progress bar is left full, at 100 of 100, after the last failure.
    EXPECT_EQ(launch.window.Progress().back(), (std::pair<int64_t, int64_t>{100, 100}));
}

TEST_F(LaunchFixture, OversizedDocumentCountsAsAFailedAttempt) {
    std::string document = kGoodDocument;
    // The padding alone is kMaxConfigBodyBytes long, so the body is over the limit. Each attempt
    // fails the same way, and the fifth reports the transfer problem as subCode.
    document += "padding=" + std::string(LauncherTask::kMaxConfigBodyBytes, 'x') + "\n";
    ASSERT_TRUE(StartServer(document)) << server.Error();
    Run(LaunchUri());
    const auto fatals = launch.fatalErrors.Errors();
    ASSERT_EQ(fatals.size(), 1u);
    EXPECT_EQ(fatals[0].fatalCode, FatalCode::ConfigFetch);
    EXPECT_EQ(fatals[0].subCode, static_cast<int32_t>(TransferProblem::BodyTooLarge));
    EXPECT_EQ(server.LogLines().size(), 5u);
    EXPECT_FALSE(launch.starter.Started());
}

// The record also carries the system's error, which the box does not show.
TEST_F(LaunchFixture, RefusedConnectionGivesFatal7WithTheResultCode) {
    // Nothing listens on this port, so every connection is refused; a result of 0 means no such
    // port was found.
    const int port = ClosedLoopbackPort();
    ASSERT_NE(port, 0);
    Run("kv-launch://127.0.0.1:" + std::to_string(port) + "/game_config.ws");
    const auto fatals = launch.fatalErrors.Errors();
    ASSERT_EQ(fatals.size(), 1u);
    EXPECT_EQ(fatals[0].fatalCode, FatalCode::ConfigFetch);
    EXPECT_EQ(fatals[0].subCode, 7);  // libcurl: could not connect
    // The errno of the refusal is recorded, while errorPair holds no error.
    EXPECT_EQ(fatals[0].causeErrno, ECONNREFUSED);
    EXPECT_FALSE(fatals[0].errorPair.IsError());
    EXPECT_EQ(launch.Task().ConfigAttempts(), 5u);
}

TEST_F(LaunchFixture, StopReturnsWithinItsBoundsAgainstAStallingServer) {
    ASSERT_TRUE(StartServer(kGoodDocument, {"--stall"})) << server.Error();
    launch.settings.configUri = LaunchUri();
    LauncherTask& task = launch.Task();
    task.StartThread();
    // Either the server has logged the request or the task is already polling. The next line then
    // requires the polling state, so Stop has to break off a request in flight.
    ASSERT_TRUE(server.WaitForLogLines(1) || task.State() == LaunchState::PollConfigRequest);
    ASSERT_EQ(task.State(), LaunchState::PollConfigRequest);

    const auto start = std::chrono::steady_clock::now();
    task.Stop();
    const auto took = std::chrono::steady_clock::now() - start;
    // Stop is bounded by its own wait plus the job wait, and in practice finishes well under a
    // second.
    EXPECT_LT(took, std::chrono::milliseconds(LauncherTask::kStopWaitMs + LauncherTask::kJobWaitMs));
    EXPECT_LT(took, 1s) << "nothing should keep the launch thread once it is told to stop";
    EXPECT_EQ(task.State(), LaunchState::Finished);
    // Stop leaves no joinable thread behind.
    EXPECT_FALSE(task.ThreadJoinable());
    EXPECT_TRUE(launch.fatalErrors.Errors().empty());
}

// A server that answers nothing: the launch thread sleeps on the request
// instead of polling it, so the bar is moved a few times a second, not at
// every millisecond.
TEST_F(LaunchFixture, StalledRequestIsWaitedOnNotPolled) {
    ASSERT_TRUE(StartServer(kGoodDocument, {"--stall"})) << server.Error();
    launch.settings.configUri = LaunchUri();
    LauncherTask& task = launch.Task();
    task.StartThread();
    ASSERT_TRUE(server.WaitForLogLines(1));
    // Progress is counted from the first logged request, and one second of waiting must move the
    // bar 3 to 15 times.
    const size_t before = launch.window.Progress().size();
    std::this_thread::sleep_for(1s);
    const size_t steps = launch.window.Progress().size() - before;
    task.Stop();
    EXPECT_GE(steps, 3u) << "the bar still moves while the request waits";
    EXPECT_LE(steps, 15u);
}

TEST(LaunchUpdateOffer, OfferedOnlyForANewerLauncherAndNeverUnderSteam) {
    // Only a document from the maker's domain over https may offer an update.
    const struct {
        const char* versions;
        bool steam;
        int offers;
        // Rows with three fields use https against the server's own certificate; the last row uses
        // plain http.
        bool makersHttps = true;
    } cases[] = {
        {"launcher_version=224\nlauncher_sub_version=2\n", false, 1},
        {"launcher_version=225\n", false, 1},
        {"launcher_version=224\nlauncher_sub_version=1\n", false, 0},
        {"launcher_version=223\nlauncher_sub_version=9\n", false, 0},
        {"", false, 0},
        {"launcher_version=224\nlauncher_sub_version=2\n", true, 0},
        {"launcher_version=225\n", false, 0, false},
    };
    // Versions 224.2 and 225 are newer and offer an update once, while 224.1, 223.9 and no version
    // do not. A Steam start or plain http never offers one.
    for (const auto& c : cases) {
        TempDir home;
        TestLaunch launch{home.Path()};
        launch.settings.startedBySteam = c.steam;
        StandinServer server;
        ASSERT_TRUE(WriteWholeFile(home / "doc.txt", std::string("binary_name=c\nbinary_count=1\n") + c.versions));
        ASSERT_TRUE(server.Start({"--config", home / "doc.txt"}, StandinServer::Tls::With)) << server.Error();
        // The server's certificate file is trusted, so https to localhost succeeds.
        launch.settings.trustedCertificates = server.CertificateFile();
        launch.settings.configUri = c.makersHttps
                                        ? "https://localhost:" + std::to_string(server.HttpsPort()) + "/game_config.ws"
                                        : "http://localhost:" + std::to_string(server.HttpPort()) + "/game_config.ws";
        launch.Task().StartThread();
        ASSERT_TRUE(launch.WaitForEnd()) << c.versions;
        EXPECT_EQ(launch.dialogs.UpdatesShown(), c.offers) << c.versions << " steam " << c.steam;
        // With no dialog to show the launch goes on with this launcher.
        EXPECT_TRUE(launch.starter.Started()) << c.versions;
        const ArgumentList arguments = launch.starter.Last().arguments;
        // The document has no params, so after "launcher" and the id a Steam start puts "steam"
        // and "1" at indexes 2 and 3.
        const bool steamArguments = arguments.size() >= 4 && arguments[2] == "steam" && arguments[3] == "1";
        EXPECT_EQ(steamArguments, c.steam);
    }
}

struct DocumentCase {
    const char* document;
    uint32_t code;  // 0: accepted
    int32_t subCode;
};

// subCode 1 means the name is empty or absent. subCode 2 means the count is absent, not a number,
// or outside 1 to 256; this includes 4294967297, which does not wrap to 1. subCode 3 means the
// name has a slash, a backslash or a non-ASCII byte. Spaces, dots, underscores and digits in the
// name pass.
const DocumentCase kDocumentCases[] = {
    {"binary_name=client.exe\nbinary_count=3\n", 0, 0},
    {"binary_name=Client_2 x.bin\nbinary_count=256\n", 0, 0},
    {"binary_name=cl/ient\nbinary_count=3\n", 4, 3},
    {"binary_name=..\\client\nbinary_count=3\n", 4, 3},
    {"binary_name=client\xE9\nbinary_count=3\n", 4, 3},
    {"binary_name=client.exe\nbinary_count=0\n", 4, 2},
    {"binary_name=client.exe\nbinary_count=abc\n", 4, 2},
    {"binary_name=client.exe\n", 4, 2},
    {"binary_name=client.exe\nbinary_count=-1\n", 4, 2},
    {"binary_name=client.exe\nbinary_count=257\n", 4, 2},
    {"binary_name=client.exe\nbinary_count=4294967297\n", 4, 2},
    {"binary_name=\nbinary_count=3\n", 4, 1},
    {"binary_count=3\n", 4, 1},
    {"other=1\n", 4, 1},
    {"", 4, 1},
};

TEST(LaunchDocumentChecks, FatalCode4SubCodesAsTheTableSays) {
    for (const DocumentCase& c : kDocumentCases) {
        TempDir home;
        TestLaunch launch{home.Path()};
        StandinServer server;
        ASSERT_TRUE(WriteWholeFile(home / "doc.txt", c.document));
        ASSERT_TRUE(server.Start({"--config", home / "doc.txt"})) << server.Error();
        launch.settings.configUri = server.HttpUrl("/game_config.ws");
        launch.Task().StartThread();
        ASSERT_TRUE(launch.WaitForEnd()) << c.document;
        const auto fatals = launch.fatalErrors.Errors();
        if (c.code == 0) {
            EXPECT_TRUE(fatals.empty()) << c.document;
            EXPECT_TRUE(launch.starter.Started()) << c.document;
        } else {
            ASSERT_EQ(fatals.size(), 1u) << c.document;
            EXPECT_EQ(ToExitCode(fatals[0].fatalCode), c.code) << c.document;
            EXPECT_EQ(fatals[0].subCode, c.subCode) << c.document;
            // Every rejection here reports the invalid-link text.
            EXPECT_EQ(fatals[0].messageKey, launch.preferences.Text(BuiltinTextId::InvalidConfigUri));
        }
    }
}

}  // namespace

}  // namespace kv
