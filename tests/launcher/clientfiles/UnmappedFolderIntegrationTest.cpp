// Client files saved into a folder that cannot map files (a FUSE or network
// folder): each file's decoder keeps a window of its own, and the windows share
// one budget. Real jobs, real transfers from the stand-in server, real files;
// the folder shim makes every temporary folder of this program refuse shared
// mappings, and this program loads it into itself by starting again.
#include "launcher/clientfiles/ClientDownloads.h"
#include "launcher/services/FatalCode.h"
#include "libs/http/HttpRequest.h"
#include "libs/lzma/LzmaStreamDecoder.h"
#include "libs/lzma/LzmaWindowBudget.h"

#include "ClientFilesRecord.h"
#include "DevSigningKey.h"
#include "support/CaseName.h"
#include "support/FolderShimTests.h"
#include "support/StandinServer.h"
#include "support/TempDir.h"
#include "tools/dev-signer/DevSigner.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace kv {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const char* const kServed[] = {"a.pak", "b.pak", "c.pak"};
// Each file needs a window of 1 MiB (its dictionary and its size).
constexpr uint32_t kWindow = 1u << 20;

// Half bytes that do not compress, so the body takes its time at a paced
// rate, half zeros.
std::string Content(int seed) {
    std::string bytes(kWindow, '\0');
    uint64_t state = 88172645463325252ull + static_cast<uint64_t>(seed);
    for (size_t i = 0; i < kWindow / 2; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        bytes[i] = static_cast<char>(state >> 56);
    }
    return bytes;
}

std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    return names;
}

struct WaitCase {
    const char* name;
    int rateKiB;                          // of each body
    uint64_t budgetBytes;                 // of the windows
    bool stopWhileWaiting;                // the launch is stopped while a window waits
    std::optional<PendingError> fatal{};  // the one fatal error, if any
};

void PrintTo(const WaitCase& c, std::ostream* out) {
    *out << c.name;
}

// Serves the first `served` files of kServed.
class UnmappedFolderFixture : public ::testing::Test {
protected:
    explicit UnmappedFolderFixture(size_t served) : served(served) {}

    void SetUp() override {
        if (!DevSigner(KV_DEV_SIGNING_KEY_PATH).IsOk())
            GTEST_SKIP() << "no development private key in this build";
        ASSERT_EQ(mkdir(filesFolder.c_str(), 0755), 0);
        for (size_t i = 0; i < served; ++i)
            ASSERT_TRUE(WriteWholeFile(filesFolder + "/" + kServed[i], Content(static_cast<int>(i))));
    }

    // The headers state `dictionary` bytes; lzmaFault as the stand-in takes it, or "".
    void StartServer(int rateKiB, uint32_t dictionary = kWindow, const std::string& lzmaFault = "") {
        std::vector<std::string> flags = {
            "--client-files",           filesFolder, "--binary-name",        "game", "--lzma-dictionary",
            std::to_string(dictionary), "--rate",    std::to_string(rateKiB)};
        if (!lzmaFault.empty())
            flags.insert(flags.end(), {"--lzma-fault", lzmaFault});
        ASSERT_TRUE(server.Start(flags)) << server.Error();
        HttpRequest request;
        ASSERT_TRUE(request.Start(server.HttpUrl("/game_config.ws").c_str(), nullptr));
        ASSERT_TRUE(request.Wait(10s));
        ASSERT_EQ(request.State(), RequestState::Done) << request.ResultCode();
        record.config.Parse(std::string(request.Body().begin(), request.Body().end()));
    }

    // How many times the client files were asked for.
    size_t FileRequests() const {
        size_t count = 0;
        for (const std::string& line : server.LogLines())
            count += line.find("/client?") != std::string::npos ? 1 : 0;
        return count;
    }

    // No temporary file of a transfer stays in the launcher's folder.
    void ExpectNoPartialFiles() const {
        for (const std::string& name : Entries(launcherFolder))
            EXPECT_EQ(name.find(".partial-"), std::string::npos) << name << " stayed";
    }

    const size_t served;
    TempDir dir;
    const std::string filesFolder = dir / "served";
    const std::string launcherFolder = dir / "launcher";
    StandinServer server;
    ClientFilesRecord record;
};

class UnmappedFolderTest : public UnmappedFolderFixture, public ::testing::WithParamInterface<WaitCase> {
protected:
    UnmappedFolderTest() : UnmappedFolderFixture(std::size(kServed)) {}
};

// Three files arrive at once on a slow line, and their windows do not fit
// together: each file whose window finds no room gives up its transfer and
// waits in line, for as long as the files before it take, then is fetched
// again and arrives; nothing of a given-up transfer is left behind. A window
// larger than the whole budget fails its file as out of memory; a stop ends
// a waiting window at once.
TEST_P(UnmappedFolderTest, WindowsWaitInLineForRoom) {
    const WaitCase& c = GetParam();
    StartServer(c.rateKiB);
    LzmaWindowBudget budget(c.budgetBytes);
    bool waited = false;
    {
        const auto downloads = record.MakeDownloads(budget);
        const auto start = Clock::now();
        ASSERT_TRUE(downloads->Start(record.Settings(launcherFolder)));
        // Bounded only so that a hang fails the test instead of holding it.
        bool ended = false;
        while (!(ended = record.WaitForOutcome(10ms)) && Clock::now() - start < 2min) {
            waited = waited || budget.Waiting() > 0;
            if (c.stopWhileWaiting && waited)
                break;
        }
        if (c.stopWhileWaiting) {
            downloads->RequestStop();
            EXPECT_TRUE(downloads->WaitAllDone(10s)) << "a waiting window held the stop back";
        } else {
            EXPECT_TRUE(ended) << "the downloads did not end";
        }
    }
    const std::vector<PendingError> errors = record.fatalErrors.Errors();
    if (c.fatal) {
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors[0].messageKey, c.fatal->messageKey);
        EXPECT_EQ(errors[0].fatalCode, c.fatal->fatalCode);
        EXPECT_EQ(errors[0].subCode, c.fatal->subCode);
    } else {
        EXPECT_TRUE(errors.empty());
        EXPECT_TRUE(waited) << "no window waited for room";
    }
    const bool arrives = !c.fatal && !c.stopWhileWaiting;
    EXPECT_EQ(record.ReadyCalls(), arrives ? 1 : 0);
    if (arrives) {
        for (const char* name : kServed) {
            std::string served, saved;
            ASSERT_TRUE(ReadWholeFile(filesFolder + "/" + name, served));
            ASSERT_TRUE(ReadWholeFile(launcherFolder + "/" + name, saved)) << name;
            EXPECT_TRUE(saved == served) << name;
        }
        EXPECT_GT(FileRequests(), std::size(kServed)) << "no file waited without its transfer";
    }
    ExpectNoPartialFiles();
    EXPECT_EQ(budget.Held(), 0u);
    EXPECT_EQ(budget.Waiting(), 0u);
}

const WaitCase kWaitCases[] = {
    // One window fits at a time; each body takes about two seconds.
    {.name = "windows together exceed the budget",
     .rateKiB = 256,
     .budgetBytes = 3 * kWindow / 2,
     .stopWhileWaiting = false},
    {.name = "stop while a window waits", .rateKiB = 64, .budgetBytes = 3 * kWindow / 2, .stopWhileWaiting = true},
    {.name = "window larger than the budget",
     .rateKiB = 256,
     .budgetBytes = kWindow / 2,
     .stopWhileWaiting = false,
     .fatal =
         PendingError{.messageKey = kSaveFileMessage, .fatalCode = FatalCode::Expansion, .subCode = kLzmaMemoryError}},
};

INSTANTIATE_TEST_SUITE_P(Waits, UnmappedFolderTest, ::testing::ValuesIn(kWaitCases), CaseName());

class UnmappedFolderRefetchTest : public UnmappedFolderFixture {
protected:
    UnmappedFolderRefetchTest() : UnmappedFolderFixture(1) {}
};

// A server whose file states another dictionary each time it is fetched: its
// window of half a window's bytes finds no room and waits in line; the room
// granted does not fit the window the second fetch asks for, which finds no
// room either. The file is not fetched a third time: it fails as a corrupt
// stream, and nothing of it stays.
TEST_F(UnmappedFolderRefetchTest, WindowOfAnotherSizeOnEachFetchFailsAfterTwoFetches) {
    StartServer(4096, kWindow / 2, "changing-dictionary");
    LzmaWindowBudget budget(3 * kWindow / 2);
    // The test holds the whole budget: kept, as large as the second fetch's
    // window, throughout, so that window never fits; lent, as large as the
    // first fetch's, until that window waits in line.
    LzmaWindowBudget::Claim kept = budget.Ask(kWindow);
    LzmaWindowBudget::Claim lent = budget.Ask(kWindow / 2);
    ASSERT_TRUE(kept.Granted() && lent.Granted());
    bool ended = false;
    {
        const auto downloads = record.MakeDownloads(budget);
        ASSERT_TRUE(downloads->Start(record.Settings(launcherFolder)));
        const auto start = Clock::now();
        // Bounded only so that a hang fails the test instead of holding it.
        while (!(ended = record.WaitForOutcome(10ms)) && Clock::now() - start < 1min) {
            if (!lent.Empty() && budget.Waiting() > 0)
                lent = {};
        }
        EXPECT_TRUE(lent.Empty()) << "the first fetch's window did not wait";
        EXPECT_TRUE(ended) << "the file waited, or was fetched, without end";
        downloads->RequestStop();
        EXPECT_TRUE(downloads->WaitAllDone(10s));
    }
    const std::vector<PendingError> errors = record.fatalErrors.Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].messageKey, kSaveFileMessage);
    EXPECT_EQ(errors[0].fatalCode, FatalCode::Expansion);
    EXPECT_EQ(errors[0].subCode, kLzmaDataError);
    EXPECT_EQ(record.ReadyCalls(), 0);
    EXPECT_EQ(FileRequests(), 2u);
    EXPECT_FALSE(std::filesystem::exists(launcherFolder + "/" + kServed[0]));
    ExpectNoPartialFiles();
    // The file's claim has left the line; only the test's own is held.
    EXPECT_EQ(budget.Waiting(), 0u);
    EXPECT_EQ(budget.Held(), kWindow);
}

}  // namespace

}  // namespace kv

int main(int argc, char** argv) {
    return kv::RunTestsInShimFolder(argc, argv, {{"KV_SHIM_NO_MAPPING", "1"}});
}
