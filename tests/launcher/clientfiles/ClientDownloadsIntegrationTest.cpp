// The client-file jobs against the stand-in server's client-files mode: real
// files in temporary folders, real transfers on loopback.
#include "launcher/clientfiles/ClientDownloads.h"
#include "launcher/clientfiles/ClientFileSave.h"
#include "launcher/clientfiles/ClientFileWriter.h"
#include "launcher/config/ConfigDocument.h"
#include "libs/files/FileSystem.h"
#include "libs/hash/Whirlpool.h"
#include "libs/http/HttpRequest.h"

#include "DevSigningKey.h"
#include "ClientFilesRecord.h"
#include "support/LoopbackPort.h"
#include "support/StandinServer.h"
#include "support/TempDir.h"
#include "tools/dev-signer/DevSigner.h"
#include "support/CaseName.h"

#include <dirent.h>
#include <sys/stat.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace kv {

namespace {

using namespace std::chrono_literals;

std::string Content(size_t size, int seed) {
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>(((i + seed) * 2654435761u) >> ((i / 4096) % 2 ? 13 : 29));
    return text;
}

std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.push_back(entry->d_name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool IsReadable(const std::string& path) {
    std::string bytes;
    return ReadWholeFile(path, bytes);
}

size_t ClientRequests(const StandinServer& server) {
    size_t count = 0;
    for (const auto& line : server.LogLines())
        count += line.find("/client?") != std::string::npos;
    return count;
}

class ClientDownloadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!DevSigner(KV_DEV_SIGNING_KEY_PATH).IsOk())
            GTEST_SKIP() << "no development private key in this build";
        ASSERT_EQ(mkdir(filesFolder.c_str(), 0755), 0);
        ASSERT_TRUE(WriteWholeFile(JoinName(filesFolder, "game"), Content(300000, 1)));
        ASSERT_TRUE(WriteWholeFile(JoinName(filesFolder, "data.pak"), Content(1 << 20, 2)));
        ASSERT_TRUE(WriteWholeFile(JoinName(filesFolder, "client.pdb"), Content(5000, 3)));
    }

    static std::string JoinName(const std::string& folder, const std::string& name) { return folder + "/" + name; }

    // Starts the server on the files folder and reads its configuration document.
    void StartServer(std::vector<std::string> flags = {}) {
        flags.insert(flags.begin(), {"--client-files", filesFolder, "--binary-name", "game"});
        ASSERT_TRUE(server.Start(flags)) << server.Error();
        HttpRequest request;
        ASSERT_TRUE(request.Start(server.HttpUrl("/game_config.ws").c_str(), nullptr));
        ASSERT_TRUE(request.Wait(10s));
        ASSERT_EQ(request.State(), RequestState::Done) << request.ResultCode();
        configText.assign(request.Body().begin(), request.Body().end());
        record.config.Parse(configText);
    }

    // One launch's downloads, run until they report an outcome.
    void RunDownloads(ClientFilesRecord& runRecord) {
        const auto owned = runRecord.MakeDownloads();
        ClientDownloads& downloads = *owned;
        ASSERT_TRUE(downloads.Start(Settings()));
        EXPECT_TRUE(runRecord.WaitForOutcome());
        EXPECT_TRUE(downloads.WaitAllDone(10s));
    }

    ClientDownloadSettings Settings() const { return record.Settings(launcherFolder); }

    std::string Installed(const std::string& name) const { return JoinName(launcherFolder, name); }

    void ExpectInstalledAsServed() const {
        for (const std::string name : {"game", "data.pak", "client.pdb"}) {
            std::string served, saved;
            ASSERT_TRUE(ReadWholeFile(JoinName(filesFolder, name), served));
            ASSERT_TRUE(ReadWholeFile(Installed(name), saved)) << name;
            EXPECT_EQ(saved, served) << name;
        }
    }

    TempDir dir;
    const std::string filesFolder = dir / "served";
    const std::string launcherFolder = dir / "launcher";
    StandinServer server;
    std::string configText;
    ClientFilesRecord record;
};

TEST_F(ClientDownloadsTest, DownloadsExpandsVerifiesAndSaves) {
    StartServer();
    ASSERT_EQ(record.config.View().BinaryCount(), 3);
    RunDownloads(record);
    EXPECT_TRUE(record.fatalErrors.Errors().empty());
    EXPECT_EQ(record.ReadyCalls(), 1);
    ExpectInstalledAsServed();
    struct stat status;
    ASSERT_EQ(stat(Installed("game").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0111, 0111u);
    ASSERT_EQ(stat(Installed("data.pak").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0111, 0u);
    EXPECT_EQ(Entries(launcherFolder), (std::vector<std::string>{"client.pdb", "data.pak", "game"}));
    EXPECT_EQ(ClientRequests(server), 3u);
    for (const auto& line : server.LogLines()) {
        if (line.find("/client?") != std::string::npos) {
            EXPECT_NE(line.find("binaryType=2&fileName="), std::string::npos) << line;
        }
    }
}

// Files packed by xz, with its presets' dictionaries (up to 64 MiB) and its
// end marks, arrive whole and nothing else stays in the folder.
class ClientDownloadsXzTest : public ClientDownloadsTest, public ::testing::WithParamInterface<int> {};

TEST_P(ClientDownloadsXzTest, FilesPackedByXzArrive) {
    StartServer({"--xz-preset", std::to_string(GetParam())});
    RunDownloads(record);
    EXPECT_TRUE(record.fatalErrors.Errors().empty());
    EXPECT_EQ(record.ReadyCalls(), 1);
    ExpectInstalledAsServed();
    EXPECT_EQ(Entries(launcherFolder), (std::vector<std::string>{"client.pdb", "data.pak", "game"}));
}

INSTANTIATE_TEST_SUITE_P(Presets, ClientDownloadsXzTest, ::testing::Values(0, 6, 9));

// Expanded in place, a file arrives whatever dictionary size its header
// states, up to the largest the format can: no window is allocated for it.
struct StatedDictionary {
    const char* name;
    std::vector<std::string> flags;
};

class ClientDownloadsDictionaryTest : public ClientDownloadsTest,
                                      public ::testing::WithParamInterface<StatedDictionary> {};

TEST_P(ClientDownloadsDictionaryTest, FileArrivesWhateverDictionaryItsHeaderStates) {
    StartServer(GetParam().flags);
    RunDownloads(record);
    EXPECT_TRUE(record.fatalErrors.Errors().empty());
    EXPECT_EQ(record.ReadyCalls(), 1);
    ExpectInstalledAsServed();
}

const StatedDictionary kStatedDictionaries[] = {
    {"128 MiB", {"--lzma-dictionary", "134217728"}},
    {"4 GiB", {"--lzma-fault", "huge-dictionary"}},
};

INSTANTIATE_TEST_SUITE_P(Dictionaries, ClientDownloadsDictionaryTest, ::testing::ValuesIn(kStatedDictionaries),
                         CaseName());

// A matching copy is neither requested nor touched; a corrupted one is fetched
// again; the program regains a lost execute bit.
TEST_F(ClientDownloadsTest, KeepsMatchingFilesAndReplacesCorruptOnes) {
    StartServer();
    RunDownloads(record);
    ASSERT_EQ(record.ReadyCalls(), 1);
    struct stat before, after;
    ASSERT_EQ(stat(Installed("data.pak").c_str(), &before), 0);
    ASSERT_EQ(chmod(Installed("game").c_str(), 0644), 0);

    ClientFilesRecord second;
    second.config.Parse(configText);
    RunDownloads(second);
    EXPECT_TRUE(second.fatalErrors.Errors().empty());
    EXPECT_EQ(second.ReadyCalls(), 1);
    EXPECT_EQ(ClientRequests(server), 3u);  // none more
    ASSERT_EQ(stat(Installed("data.pak").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    ASSERT_EQ(stat(Installed("game").c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 0111, 0111u);

    std::string corrupted;
    ASSERT_TRUE(ReadWholeFile(Installed("data.pak"), corrupted));
    corrupted[12345] ^= 0x40;
    ASSERT_TRUE(WriteWholeFile(Installed("data.pak"), corrupted));
    ClientFilesRecord third;
    third.config.Parse(configText);
    RunDownloads(third);
    EXPECT_TRUE(third.fatalErrors.Errors().empty());
    EXPECT_EQ(ClientRequests(server), 4u);
    std::string served, saved;
    ASSERT_TRUE(ReadWholeFile(JoinName(filesFolder, "data.pak"), served));
    ASSERT_TRUE(ReadWholeFile(Installed("data.pak"), saved));
    EXPECT_EQ(saved, served);
}

struct FaultCase {
    const char* name;
    std::vector<std::string> flags;
    const char* messageKey;
    uint32_t code;
    int32_t subCode;  // -1: any
};

class ClientDownloadFaultTest : public ClientDownloadsTest, public ::testing::WithParamInterface<FaultCase> {};

// A finished job lets its transfer go with everything of its file; the
// progress it showed stays, so the bar stays full.
TEST_F(ClientDownloadsTest, ProgressStaysOnceTheTransfersHaveGone) {
    StartServer();
    const auto owned = record.MakeDownloads();
    ClientDownloads& downloads = *owned;
    ASSERT_TRUE(downloads.Start(Settings()));
    ASSERT_TRUE(record.WaitForOutcome());
    ASSERT_TRUE(downloads.WaitAllDone(10s));
    ASSERT_TRUE(record.fatalErrors.Errors().empty());
    uint64_t done = 0, total = 0;
    downloads.Progress(done, total);
    EXPECT_EQ(done, total);
    EXPECT_GT(total, 0u);
}

// Every server fault is fatal with its code, and no file stands under its name.
TEST_P(ClientDownloadFaultTest, FaultIsFatalAndNothingIsWritten) {
    const FaultCase& fault = GetParam();
    StartServer(fault.flags);
    RunDownloads(record);
    const auto errors = record.fatalErrors.Errors();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0].messageKey, fault.messageKey);
    EXPECT_EQ(ToExitCode(errors[0].fatalCode), fault.code);
    if (fault.subCode >= 0) {
        EXPECT_EQ(errors[0].subCode, fault.subCode);
    }
    EXPECT_EQ(record.ReadyCalls(), 0);
    for (const auto& name : Entries(launcherFolder))
        EXPECT_EQ(name.find("partial"), std::string::npos) << name;
    EXPECT_FALSE(IsReadable(Installed("data.pak")));
}

const FaultCase kFaults[] = {
    {"ContentTypeWithParameter",
     {"--fault-match", "data.pak", "--content-type", "application/octet-stream; charset=x"},
     "err_downloading",
     12,
     200},
    {"ContentTypeInCapitals",
     {"--fault-match", "data.pak", "--content-type", "Application/octet-stream"},
     "err_downloading",
     12,
     200},
    {"NotFound", {"--fault-match", "data.pak", "--status", "404"}, "err_downloading", 13, 404},
    {"TruncatedBody", {"--fault-match", "data.pak", "--truncate", "100"}, "err_downloading", 13, -1},
    {"CorruptStream", {"--fault-match", "data.pak", "--lzma-fault", "corrupt"}, "err_save_file", 8, 1},
    {"UnstatedSize", {"--fault-match", "data.pak", "--lzma-fault", "unstated-size"}, "err_save_file", 8, 0},
    {"HugeStatedSize", {"--fault-match", "data.pak", "--lzma-fault", "huge-size"}, "err_save_file", 8, 2},
    {"BadProperties", {"--fault-match", "data.pak", "--lzma-fault", "bad-properties"}, "err_save_file", 8, 4},
    {"ShortStream", {"--fault-match", "data.pak", "--lzma-fault", "short-stream"}, "err_save_file", 14, 0},
    {"ShortStreamPackedByXz",
     {"--xz-preset", "9", "--fault-match", "data.pak", "--lzma-fault", "short-stream"},
     "err_save_file",
     14,
     0},
    {"WrongDigest", {"--wrong-digest", "data.pak"}, "err_save_file", 14, 0},
    {"CodebaseElsewhere", {"--codebase", "http://corvell.example/"}, "err_save_file", 13, 0},
    // The codebase rule holds over redirects: one to the server's own address,
    // 127.0.0.1, is off the maker's domain ("localhost" in this build).
    {"RedirectedOffTheDomain",
     {"--codebase", "{http}/away/", "--redirect", "/away/client={http}/client"},
     "err_downloading",
     13,
     302},
};

INSTANTIATE_TEST_SUITE_P(Faults, ClientDownloadFaultTest, ::testing::ValuesIn(kFaults), CaseName());

// A codebase whose server refuses the connection: the record carries the
// system's error besides libcurl's code (the box shows the code alone).
TEST_F(ClientDownloadsTest, RefusedConnectionIsFatal13WithTheSystemsError) {
    const int port = ClosedLoopbackPort();
    ASSERT_NE(port, 0);
    StartServer({"--codebase", "http://localhost:" + std::to_string(port) + "/"});
    RunDownloads(record);
    const auto errors = record.fatalErrors.Errors();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0].fatalCode, FatalCode::ClientFileDownload);
    EXPECT_EQ(errors[0].subCode, 7);  // libcurl: could not connect
    EXPECT_EQ(errors[0].causeErrno, ECONNREFUSED);
    EXPECT_FALSE(errors[0].errorPair.IsError());
}

// A stop while a transfer hangs ends every job soon, without an error (the
// launch's own stop reaches the jobs the same way: see LaunchClientFilesIntegrationTest).
TEST_F(ClientDownloadsTest, StopDuringDownloadEndsWithoutError) {
    StartServer({"--fault-match", "data.pak", "--stall-after", "1000"});
    {
        ASSERT_EQ(system(("rm -rf '" + launcherFolder + "'").c_str()), 0);
        ClientFilesRecord runRecord;
        runRecord.config.Parse(configText);
        {
            const auto owned = runRecord.MakeDownloads();
            ClientDownloads& downloads = *owned;
            const size_t logged = server.LogLines().size();
            ASSERT_TRUE(downloads.Start(Settings()));
            ASSERT_TRUE(server.WaitForLogLines(logged + 3));  // three files asked for
            EXPECT_FALSE(downloads.WaitAllDone(200ms));
            // As the loading window shows it: in KiB, once there is a total.
            uint64_t done = 0, total = 0;
            downloads.Progress(done, total);
            EXPECT_GE(total, 1u);
            EXPECT_GT(total / 1024, 0u);
            EXPECT_LT(done / 1024, total / 1024);
            downloads.RequestStop();
            EXPECT_TRUE(downloads.WaitAllDone(5s));
        }
        EXPECT_TRUE(runRecord.fatalErrors.Errors().empty());
        EXPECT_EQ(runRecord.ReadyCalls(), 0);
        EXPECT_FALSE(IsReadable(Installed("data.pak")));
    }
}

}  // namespace

namespace {

// Saves cut short by a kill left their temporary files; the next start removes
// them before any job saves, whatever other launchers run: a temporary file
// that another launcher is still writing is held locked by it, and stays.
TEST_F(ClientDownloadsTest, StartRemovesTemporariesOfInterruptedSaves) {
    StartServer();
    ASSERT_TRUE(CreateDirectories(launcherFolder));
    const std::string leftover = Installed("data.pak.partial-Ab12Cd");
    const std::string players = Installed("notes.partial-Ab12Cd");
    ASSERT_TRUE(WriteWholeFile(leftover, "half"));
    ASSERT_TRUE(WriteWholeFile(players, "player"));
    // Another launcher on the same folder, in the middle of saving data.pak (a
    // lock of its own open file description, as another process's would be).
    ClientFileWriter otherLaunchers;
    ASSERT_TRUE(otherLaunchers.Open(Installed("data.pak"), false).Saved());
    const uint8_t half[] = {'h', 'a', 'l', 'f'};
    ASSERT_TRUE(otherLaunchers.Write(half, sizeof half).Saved());

    RunDownloads(record);
    EXPECT_TRUE(record.fatalErrors.Errors().empty());
    EXPECT_FALSE(PathExists(leftover));
    EXPECT_TRUE(IsFile(players));
    std::vector<std::string> othersSave;
    for (const std::string& name : Entries(launcherFolder)) {
        if (name != "data.pak" && IsClientFileTemporaryName(name, "data.pak"))
            othersSave.push_back(name);
    }
    ASSERT_EQ(othersSave.size(), 1u) << "the other launcher's save was taken away";
    EXPECT_NE(Installed(othersSave[0]), leftover);

    otherLaunchers.Discard();
    EXPECT_EQ(Entries(launcherFolder),
              (std::vector<std::string>{"client.pdb", "data.pak", "game", "notes.partial-Ab12Cd"}));
}

}  // namespace

}  // namespace kv
