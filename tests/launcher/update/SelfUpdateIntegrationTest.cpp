// The self-update states against the stand-in server (https with its own
// certificate) and the stand-in setup program: where the setup program may come
// from, what is refused, how it is written and started, and a bounded Stop while
// it runs.
#include "launcher/launch/TestLaunch.h"

#include "launcher/launch/LauncherTask.h"
#include "launcher/update/UpdateRules.h"
#include "libs/hash/Whirlpool.h"
#include "libs/text/HexText.h"
#include "support/StandinServer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

namespace kv {

namespace {

using namespace std::chrono_literals;

const std::string kStandinSetup = std::string(KV_BUILD_DIR) + "/tools/standin-setup/standin-setup";
const std::string kSetupPath = "/downloads/windows/Kelvane-Setup.exe";

// What the stand-in setup program wrote about its start.
struct SetupRun {
    std::vector<std::string> arguments;
    std::string folder;
    std::string digest;
    pid_t pid = 0;
};

bool ReadSetupRun(const std::string& path, SetupRun& run) {
    std::string text;
    if (!ReadWholeFile(path, text))
        return false;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("arg=", 0) == 0)
            run.arguments.push_back(line.substr(4));
        else if (line.rfind("cwd=", 0) == 0)
            run.folder = line.substr(4);
        else if (line.rfind("digest=", 0) == 0)
            run.digest = line.substr(7);
        else if (line.rfind("pid=", 0) == 0)
            run.pid = static_cast<pid_t>(std::stol(line.substr(4)));
    }
    return true;
}

std::string WhirlpoolHex(const std::string& bytes) {
    uint8_t digest[64];
    WhirlpoolDigest(bytes.data(), bytes.size(), digest);
    return HexText(digest, sizeof digest);
}

// A launch whose document names version 225, answered "Install" at once.
struct UpdateLaunch {
    void Prepare() {
        ASSERT_TRUE(ReadWholeFile(kStandinSetup, setupBytes)) << kStandinSetup;
        launch.dialogs.updateOffered = true;
        launch.dialogs.answerUpdate = [this] { launch.updateAnswer.Give(UpdateChoice::Install); };
        ::setenv("KV_STANDIN_SETUP_RECORD", recordPath.c_str(), 1);
        ::setenv("KV_STANDIN_SETUP_EXIT", "0", 1);
        ::setenv("KV_STANDIN_SETUP_SLEEP_MS", "0", 1);
        // A setup program left from an earlier run: it must never be started.
        std::filesystem::create_directories(updateFolder);
        ASSERT_TRUE(WriteWholeFile(updateFolder + "/" + kSetupFileName, "#!/bin/sh\ntouch '" + stalePath + "'\n"));
        ::chmod((updateFolder + "/" + kSetupFileName).c_str(), 0700);
    }

    // Serves the document (with {http} and {https} for the server's own
    // addresses) and the setup program, with fault flags for the setup's path.
    void Serve(const std::string& downloadUrl, std::vector<std::string> faults = {},
               const std::string& servedFile = kStandinSetup) {
        std::string document = "binary_name=c\nbinary_count=1\nlauncher_version=225\n";
        if (!downloadUrl.empty())
            document += "launcher_download_url=" + downloadUrl + "\n";
        ASSERT_TRUE(WriteWholeFile(home / "doc.txt", document));
        std::vector<std::string> flags{"--config", home / "doc.txt", "--file", kSetupPath + "=" + servedFile};
        if (!faults.empty()) {
            flags.insert(flags.end(), {"--fault-match", "Kelvane-Setup"});
            flags.insert(flags.end(), faults.begin(), faults.end());
        }
        ASSERT_TRUE(server.Start(flags, StandinServer::Tls::With)) << server.Error();
        launch.settings.trustedCertificates = server.CertificateFile();
        launch.updateSettings.trustedCertificates = server.CertificateFile();
        launch.updateSettings.setupDefaultUrl = MakersHttps(kSetupPath);
    }

    std::string MakersHttps(const std::string& path) const {
        return "https://localhost:" + std::to_string(server.HttpsPort()) + path;
    }

    void Launch(const std::string& configUri = "") {
        launch.settings.configUri = configUri.empty() ? MakersHttps("/game_config.ws") : configUri;
        launch.Task().StartThread();
        ASSERT_TRUE(launch.WaitForEnd()) << "the launch neither failed nor started the client";
    }

    bool SetupRan() const { return std::filesystem::exists(recordPath); }
    size_t SetupRequests() const {
        size_t count = 0;
        for (const std::string& line : server.LogLines())
            count += line.find("Kelvane-Setup") != std::string::npos;
        return count;
    }

    TempDir home;
    TestLaunch launch{home.Path()};
    StandinServer server;
    std::string setupBytes;
    const std::string updateFolder = launch.cacheFolder + "/launcher/update";
    const std::string recordPath = home / "setup-run.txt";
    const std::string stalePath = home / "stale-setup-ran";
};

class SelfUpdate : public testing::Test, protected UpdateLaunch {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(Prepare()); }
};

TEST_F(SelfUpdate, DownloadedSetupRunsFromItsFolderWithTheSwitchesThenTheLaunchGoesOn) {
    Serve("");  // the default URL, on the maker's domain over https
    Launch();
    EXPECT_TRUE(launch.fatalErrors.Errors().empty());
    EXPECT_TRUE(launch.starter.Started()) << "the launch goes on at the folder check after the setup ends";
    EXPECT_EQ(launch.dialogs.UpdatesShown(), 1) << "offered once a run";

    SetupRun run;
    ASSERT_TRUE(ReadSetupRun(recordPath, run));
    EXPECT_EQ(run.arguments, std::vector<std::string>({"/SP-", "/VERYSILENT", "/SUPPRESSMSGBOXES", "/CLOSEAPPLICATIONS",
                                                       "/RESTARTAPPLICATIONS"}));
    EXPECT_EQ(run.folder, updateFolder);
    EXPECT_EQ(run.digest, WhirlpoolHex(setupBytes)) << "the file of this run was started";
    EXPECT_FALSE(std::filesystem::exists(stalePath));

    const std::string saved = updateFolder + "/" + kSetupFileName;
    struct stat info {};
    ASSERT_EQ(::stat(saved.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    for (const auto& entry : std::filesystem::directory_iterator(updateFolder))
        EXPECT_EQ(entry.path().filename(), kSetupFileName) << "no temporary file is left";
}

struct RefusedCase {
    const char* name;
    std::string downloadUrl;  // {http} and {https} name the stand-in by localhost; {home} the test's folder
    std::vector<std::string> faults;
    std::string documentFrom = "https://localhost:";  // the configuration's scheme and host
    int offers = 1;
    size_t setupRequests = 0;
    std::string documentPath = "/game_config.ws";
};

// An open redirect on the maker's domain that sends the request to the same
// server by its address, 127.0.0.1: a host off the maker's domain ("localhost"
// in this build). The braces are escaped so that the server, not the document,
// fills in its own address.
std::string ElsewhereByRedirect(const std::string& path) {
    return "/redir?to=%7Bhttps%7D" + path;
}

// Every way the update can fail or be refused: the launch goes on with this
// launcher, and no setup program (neither the served one nor the stale one) runs.
TEST(SelfUpdateRefused, GoesOnWithThisLauncherAndRunsNothing) {
    const RefusedCase cases[] = {
        {"DocumentOverHttp", "", {}, "http://localhost:", 0, 0},
        {"DocumentOffTheDomain", "", {}, "https://127.0.0.1:", 0, 0},
        {"SetupOverHttp", "{http}" + kSetupPath, {}},
        {"SetupOffTheDomain", "https://corvell.example" + kSetupPath, {}},
        {"CapitalFileIsAUrl", "FILE:{home}/setups/Kelvane-Setup.exe", {}},
        {"LocalLink", "file:{home}/link.exe", {}},
        {"LocalFolder", "file:{home}/setups", {}},
        {"LocalMissing", "file:{home}/missing.exe", {}},
        {"OtherContentType", "", {"--content-type", "text/html"}, "https://localhost:", 1, 1},
        {"Truncated", "", {"--truncate", "1000"}, "https://localhost:", 1, 1},
        {"ServerError", "", {"--status", "500"}, "https://localhost:", 1, 1},
        {"Oversize", "", {"--endless"}, "https://localhost:", 1, 1},
        {"DocumentRedirectedOffTheDomain", "", {}, "https://localhost:", 0, 0, ElsewhereByRedirect("/game_config.ws")},
        {"SetupRedirectedOffTheDomain", "{https}" + ElsewhereByRedirect(kSetupPath), {}, "https://localhost:", 1, 1},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateLaunch f;
        ASSERT_NO_FATAL_FAILURE(f.Prepare());
        std::filesystem::create_directories(f.home / "setups");
        std::filesystem::copy_file(kStandinSetup, f.home / "setups/Kelvane-Setup.exe");
        std::filesystem::create_symlink(f.home / "setups/Kelvane-Setup.exe", f.home / "link.exe");
        f.launch.updateSettings.setupMaxBytes = 256 * 1024;  // the endless body passes it soon

        std::string url = c.downloadUrl;
        if (size_t at = url.find("{home}"); at != std::string::npos)
            url.replace(at, 6, f.home.Path());
        ASSERT_NO_FATAL_FAILURE(f.Serve(url, c.faults));
        const bool overHttps = c.documentFrom.rfind("https", 0) == 0;
        f.Launch(c.documentFrom + std::to_string(overHttps ? f.server.HttpsPort() : f.server.HttpPort()) +
                 c.documentPath);
        EXPECT_TRUE(f.launch.fatalErrors.Errors().empty());
        EXPECT_TRUE(f.launch.starter.Started());
        EXPECT_EQ(f.launch.dialogs.UpdatesShown(), c.offers);
        EXPECT_EQ(f.SetupRequests(), c.setupRequests);
        EXPECT_FALSE(f.SetupRan());
        EXPECT_FALSE(std::filesystem::exists(f.stalePath));
        // Without an offer the old setup program goes with its folder.
        EXPECT_EQ(std::filesystem::exists(f.updateFolder), c.offers == 1);
        if (c.offers == 1) {
            for (const auto& entry : std::filesystem::directory_iterator(f.updateFolder))
                EXPECT_EQ(entry.path().filename(), kSetupFileName) << "no temporary file is left";
        }
    }
}

// Redirects that keep to the maker's https servers are no obstacle.
TEST_F(SelfUpdate, RedirectsOnTheMakersDomainStillUpdate) {
    Serve("{https}/redir?to=" + kSetupPath);
    Launch(MakersHttps("/redir?to=/game_config.ws"));
    EXPECT_EQ(launch.dialogs.UpdatesShown(), 1);
    SetupRun run;
    ASSERT_TRUE(ReadSetupRun(recordPath, run)) << "the setup program never ran";
    EXPECT_EQ(run.digest, WhirlpoolHex(setupBytes));
    EXPECT_TRUE(launch.starter.Started());
}

TEST_F(SelfUpdate, LocalFileRunsInItsOwnFolderWithoutADownload) {
    const std::string folder = home / "setups";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(kStandinSetup, folder + "/Kelvane-Setup.exe");
    Serve("file:" + folder + "/Kelvane-Setup.exe");
    Launch();
    SetupRun run;
    ASSERT_TRUE(ReadSetupRun(recordPath, run));
    EXPECT_EQ(run.folder, folder);
    EXPECT_EQ(run.arguments.size(), 5u);
    EXPECT_EQ(SetupRequests(), 0u);
    EXPECT_TRUE(launch.starter.Started());
}

TEST_F(SelfUpdate, SetupExitCodeIsNotExaminedAndTheUpdateIsNotOfferedAgain) {
    ::setenv("KV_STANDIN_SETUP_EXIT", "3", 1);
    Serve("");
    Launch();
    EXPECT_TRUE(SetupRan());
    EXPECT_TRUE(launch.starter.Started());
    EXPECT_EQ(launch.dialogs.UpdatesShown(), 1);
    EXPECT_EQ(launch.exit.ExitCode(), 0);
}

// The setup program goes to disk as it arrives: once the download is done
// (95 over 100) the save only puts the whole file in its place.
TEST_F(SelfUpdate, ThreeMiBAndOneByteAreStreamedThenPutInPlace) {
    // Not a program: its start fails, and the launch goes on all the same.
    const std::string big = home / "big.bin";
    ASSERT_TRUE(WriteWholeFile(big, std::string(3 * 1024 * 1024 + 1, 'k')));
    Serve("", {}, big);
    Launch();
    const auto progress = launch.window.Progress();
    size_t done = 0;
    while (done < progress.size() && progress[done] != std::pair<int64_t, int64_t>(95, 100))
        ++done;
    ASSERT_LT(done + 1, progress.size()) << "95 over 100 once the download is done";
    EXPECT_EQ(progress[done + 1], (std::pair<int64_t, int64_t>(10000, 10000)));
    std::string saved;
    ASSERT_TRUE(ReadWholeFile(updateFolder + "/" + kSetupFileName, saved));
    EXPECT_EQ(saved, std::string(3 * 1024 * 1024 + 1, 'k'));
    EXPECT_TRUE(launch.starter.Started());
}

TEST_F(SelfUpdate, StopWhileTheSetupRunsIsBoundedAndLeavesItRunning) {
    ::setenv("KV_STANDIN_SETUP_SLEEP_MS", "20000", 1);
    Serve("");
    launch.settings.configUri = MakersHttps("/game_config.ws");
    launch.Task().StartThread();
    SetupRun run;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!ReadSetupRun(recordPath, run) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    ASSERT_GT(run.pid, 0) << "the setup program never started";
    EXPECT_EQ(launch.Task().State(), LaunchState::WaitForSetup);

    const auto start = std::chrono::steady_clock::now();
    launch.Task().Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_FALSE(launch.Task().ThreadJoinable()) << "the launch thread is joined";
    EXPECT_EQ(::kill(run.pid, 0), 0) << "the setup program runs on";
    EXPECT_FALSE(launch.starter.Started());
    ::kill(run.pid, SIGKILL);
}

TEST_F(SelfUpdate, StopDuringAStalledDownloadIsBounded) {
    Serve("", {"--stall-after", "100"});
    launch.settings.configUri = MakersHttps("/game_config.ws");
    launch.Task().StartThread();
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (launch.Task().State() != LaunchState::PollSetupDownload && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    ASSERT_EQ(launch.Task().State(), LaunchState::PollSetupDownload);
    const auto start = std::chrono::steady_clock::now();
    launch.Task().Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_FALSE(SetupRan());
}

}  // namespace

}  // namespace kv
