// Fatal errors that a player can meet before any client file is fetched: each
// shows its box with the code, and the launcher ends with that code.
#include "E2eGame.h"
#include "support/CaseName.h"
#include "support/LoopbackPort.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>

namespace kv {

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

const char kGoodDocument[] = "binary_name=kelvane_client\nbinary_count=1\n";

struct FatalCase {
    const char* name;
    const char* uri;       // nullptr: the stand-in server's configuration URI
    const char* document;  // nullptr: no server
    std::vector<std::string> serverFlags;
    int code;
    std::string text;
    size_t documentRequests;  // 0: not counted
};

class FatalErrorE2eTest : public ::testing::TestWithParam<FatalCase> {
protected:
    E2eGame game;
};

TEST_P(FatalErrorE2eTest, ShowsItsBoxAndEndsWithItsCode) {
    const FatalCase& fatal = GetParam();
    if (fatal.document != nullptr) {
        ASSERT_TRUE(game.ServeDocument(fatal.document, fatal.serverFlags)) << game.Error();
    }
    auto launcher = game.Launch({"--configURI", fatal.uri != nullptr ? fatal.uri : game.ConfigUri()});

    const E2eGame::FatalEnd end = E2eGame::AnswerFatalBox(*launcher);

    EXPECT_TRUE(end.boxShown) << "no error box appeared";
    ASSERT_TRUE(end.ended) << "the launcher did not end after its box";
    EXPECT_EQ(end.status, fatal.code);
    EXPECT_EQ(end.text, fatal.text);
    if (fatal.documentRequests != 0) {
        EXPECT_EQ(game.Server().LogLines().size(), fatal.documentRequests);
    }
    EXPECT_EQ(game.FileRequests(), 0u);
}

const std::string kInvalidUri = E2eTexts::kInvalidUri;
const std::string kLoadError = E2eTexts::kConfigLoadError;

const FatalCase kCases[] = {
    {"SchemeNotAccepted", "ftp://127.0.0.1/k=5/game_config.ws", nullptr, {}, 3, kInvalidUri + " (3,1)", 0},
    {"SchemeInCapitals", "HTTP://127.0.0.1/game_config.ws", nullptr, {}, 3, kInvalidUri + " (3,1)", 0},
    {"PlaceholderWithoutColon", "kv-launch://127.0.0.1/l=$(Language", nullptr, {}, 3, kInvalidUri + " (3,2)", 0},
    {"PlaceholderWithoutEnd", "kv-launch://127.0.0.1/l=$(Language:0", nullptr, {}, 3, kInvalidUri + " (3,3)", 0},
    {"NoBinaryName", nullptr, "binary_count=1\n", {}, 4, kInvalidUri + " (4,1)", 1},
    {"NoBinaryCount", nullptr, "binary_name=kelvane_client\n", {}, 4, kInvalidUri + " (4,2)", 1},
    {"BinaryCountZero", nullptr, "binary_name=kelvane_client\nbinary_count=0\n", {}, 4, kInvalidUri + " (4,2)", 1},
    {"BinaryNameLeavesTheFolder",
     nullptr,
     "binary_name=../kelvane_client\nbinary_count=1\n",
     {},
     4,
     kInvalidUri + " (4,3)",
     1},
    {"BinaryNameWithFormat", nullptr, "binary_name=%n%s\nbinary_count=1\n", {}, 4, kInvalidUri + " (4,3)", 1},
    // Every attempt counts alike; the fifth failure is fatal.
    {"WrongContentTypeFiveTimes",
     nullptr,
     kGoodDocument,
     {"--config-type", "text/html"},
     6,
     kLoadError + " (6,200)",
     5},
    {"ContentTypeWithOtherCase",
     nullptr,
     kGoodDocument,
     {"--config-type", "text/plain; charset=iso-8859-1"},
     6,
     kLoadError + " (6,200)",
     5},
    {"ServerErrorFiveTimes",
     nullptr,
     kGoodDocument,
     {"--fault-match", "game_config", "--status", "503"},
     7,
     kLoadError + " (7,503)",
     5},
    // A body without end is cut off at the document's limit each time; the
    // sub-code says so, apart from any HTTP status or libcurl result.
    {"EndlessDocumentFiveTimes",
     nullptr,
     kGoodDocument,
     {"--fault-match", "game_config", "--endless"},
     7,
     kLoadError + " (7,1000)",
     5},
    // Nothing listens on port 1: no HTTP status, so libcurl's result (7,
    // could not connect) is the sub-code.
    {"NoServer", "kv-launch://127.0.0.1:1/k=5/game_config.ws", nullptr, {}, 7, kLoadError + " (7,7)", 0},
};

INSTANTIATE_TEST_SUITE_P(Codes, FatalErrorE2eTest, ::testing::ValuesIn(kCases), CaseName());

namespace {

// Threads of the process whose name starts with prefix.
size_t ThreadsNamed(pid_t pid, const std::string& prefix) {
    size_t count = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name.rfind(prefix, 0) == 0)
            ++count;
    }
    return count;
}

}  // namespace

// The worker pool comes with the first HTTP transfer: a launcher that ends
// before any never starts its threads.
TEST(WorkerPoolE2eTest, NoWorkerThreadsBeforeTheFirstTransfer) {
    E2eGame game;
    auto launcher = game.Launch({"--configURI", "ftp://127.0.0.1/k=5/game_config.ws"});
    ASSERT_FALSE(WaitForVisibleWindow("Error", E2eGame::kWindowMs).empty()) << "no error box appeared";
    EXPECT_EQ(ThreadsNamed(launcher->Pid(), "TPSingleton"), 0u);
    const E2eGame::FatalEnd end = E2eGame::AnswerFatalBox(*launcher);
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.status, 3);
}

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// Each fatal error is also told in one line on the standard error: the box's
// text on one line with its codes, then the system's error behind it that the
// box does not name. Once, whether the player answers the box or the end of
// the session does; a folder in place of the transfer program is said to be one.
TEST(FatalErrorLineE2eTest, EachFatalErrorIsOneLineOnTheStandardError) {
    const int port = ClosedLoopbackPort();
    ASSERT_NE(port, 0);
    const std::string refusedUri = "kv-launch://127.0.0.1:" + std::to_string(port) + "/k=5/game_config.ws";
    std::string loadError = E2eTexts::kConfigLoadError;
    loadError.replace(loadError.find('\n'), 1, " ");
    const std::string prefix = "kelvane-launcher: ";
    enum class Answer { Return, SessionEnd };
    struct Case {
        const char* what;
        std::string uri;
        bool transferProgramIsAFolder;
        Answer answer;
        int status;
        std::string line;  // the fatal error's
    };
    const Case cases[] = {
        {"a bad URI", "x", false, Answer::Return, 3, prefix + E2eTexts::kInvalidUri + " (3,1)"},
        {"a bad URI when the session ends", "x", false, Answer::SessionEnd, 3,
         prefix + E2eTexts::kInvalidUri + " (3,1)"},
        {"a refused connection", refusedUri, false, Answer::Return, 7,
         prefix + loadError + " (7,7): Connection refused"},
        // No transfer runs at all: no code of libcurl's, no system error.
        {"a folder in place of the transfer program", refusedUri, true, Answer::Return, 7, prefix + loadError + " (7)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir folder;
        const std::string bin = std::filesystem::canonical(folder.Path()).string() + "/bin";
        std::string program;  // the build's
        if (c.transferProgramIsAFolder) {
            std::filesystem::create_directories(bin + "/kelvane-transfer");
            program = bin + "/kelvane-launcher";
            std::filesystem::copy_file(std::string(KV_BUILD_DIR) + "/kelvane-launcher", program);
        }
        const std::string errorFile = folder / "stderr.txt";
        int status = -1;
        {
            LauncherProcess launcher(folder / "home", {"--configURI", c.uri},
                                     {{"LANGUAGE", "en"}, {"LANG", "C.UTF-8"}, {"LC_ALL", ""}}, program, errorFile);
            if (c.answer == Answer::Return) {
                const E2eGame::FatalEnd end = E2eGame::AnswerFatalBox(launcher);
                ASSERT_TRUE(end.ended) << "the launcher did not end after its box";
                status = end.status;
            } else {
                ASSERT_FALSE(WaitForVisibleWindow("Error", E2eGame::kWindowMs).empty()) << "no error box appeared";
                ASSERT_EQ(::kill(launcher.Pid(), SIGTERM), 0);
                ASSERT_TRUE(launcher.WaitForExit(E2eGame::kLaunchMs, status));
            }
        }
        EXPECT_EQ(status, c.status);
        std::string errors;
        ReadWholeFile(errorFile, errors);
        std::vector<std::string> lines{c.line};
        if (c.transferProgramIsAFolder)
            lines.push_back(prefix + "kelvane-transfer, the helper every download runs in, is missing: looked for " +
                            bin + "/kelvane-transfer (a folder, not the program) and " + bin +
                            "/../libexec/kelvane/kelvane-transfer");
        for (const std::string& line : lines)
            EXPECT_EQ(Occurrences(errors, line + "\n"), 1u) << line << "\nin:\n" << errors;
    }
}

class FolderE2eTest : public ::testing::Test {
protected:
    E2eGame game;
};

// The settings folder is a file: the folder check fails with code 19, the
// system's text and the document's security line, whose "%s" takes the path
// and whose other conversions stay text.
TEST_F(FolderE2eTest, UnwritableSettingsFolderIsCode19WithThePathAndHostileTextsStayText) {
    std::filesystem::create_directories(LauncherProcess::ConfigHome(game.Home()));
    ASSERT_TRUE(WriteWholeFile(game.UserFolder(), "not a folder"));
    ASSERT_TRUE(
        game.ServeDocument(std::string(kGoodDocument) + "msg=zel_check_security=Check %s rights, not %n%x%d%p.\n"));
    auto launcher = game.Launch();

    const E2eGame::FatalEnd end = E2eGame::AnswerFatalBox(*launcher);

    EXPECT_TRUE(end.boxShown);
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.status, 19);
    EXPECT_THAT(end.text, StartsWith("Error (19)\n\n"));
    EXPECT_THAT(end.text, HasSubstr("\n\nCheck " + game.UserFolder() + " rights, not %n%x%d%p."));
    EXPECT_EQ(game.FileRequests(), 0u);
}

// A download name that would leave the install folder is refused before
// anything is fetched, and nothing is written outside the folder.
TEST_F(FolderE2eTest, DownloadNameWithDotDotIsRefusedAndNothingLeavesTheInstallFolder) {
    ASSERT_TRUE(game.ServeDocument("binary_name=kelvane_client\nbinary_count=1\n"
                                   "codebase=http://localhost:1/\n"
                                   "download_name_0=../../escaped.pak\ndownload_crc_0=0\ndownload_hash_0=AAAA\n"
                                   "msg=err_save_file=Saving failed %n%s%s.\n"));
    auto launcher = game.Launch();

    const E2eGame::FatalEnd end = E2eGame::AnswerFatalBox(*launcher);

    EXPECT_TRUE(end.boxShown);
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.status, 9);
    EXPECT_THAT(end.text, StartsWith("Saving failed %n%s%s. (9)"));
    EXPECT_EQ(game.FileRequests(), 0u);
    const std::string dataHome = LauncherProcess::DataHome(game.Home());
    EXPECT_FALSE(std::filesystem::exists(dataHome + "/Corvell/escaped.pak"));
    EXPECT_FALSE(std::filesystem::exists(dataHome + "/escaped.pak"));
}

}  // namespace

}  // namespace kv
