// The client-file jobs on inputs refused before any transfer: hostile names,
// signed hashes of the wrong form, hostile install-folder levels. Nothing may be
// written and no request made (the codebase names a port nobody listens on, so a
// download would end in another error).
#include "launcher/clientfiles/ClientDownloads.h"
#include "libs/hash/Whirlpool.h"

#include "DevSigningKey.h"
#include "ClientFilesRecord.h"
#include "support/TempDir.h"
#include "tools/dev-signer/DevSigner.h"

#include <dirent.h>
#include <sys/stat.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <cstring>

namespace kv {

namespace {

using namespace std::chrono_literals;

// Counts the entries of folder other than "." and "..", so 0 means empty; a folder that cannot be
// opened, such as one that was never made, also counts as 0.
size_t EntryCount(const std::string& folder) {
    size_t count = 0;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            count += std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0;
        closedir(dir);
    }
    return count;
}

class ClientDownloadsUnitTest : public ::testing::Test {
protected:
    // Every test signs hashes with the development key, so without a loadable key the whole
    // fixture is skipped rather than failed.
    void SetUp() override {
        if (!signer.IsOk())
            GTEST_SKIP() << "no development private key in this build";
    }

    // A document for one file named name whose signed hash is hash.
    void Configure(const std::string& name, const std::string& hash, const std::string& extra = "") {
        // Builds a one-file document with download_crc_0 set to 0. Any extra lines go after the
        // file's own keys, so a test can add settings such as install-folder levels.
        const std::string document = "binary_name=game\nbinary_count=1\ncodebase=http://localhost:1/\n"
                                     "download_name_0=" +
                                     name + "\ndownload_crc_0=0\ndownload_hash_0=" + hash + "\n" + extra;
        record->config.Parse(document);
    }

    // Signs a raw message of 1 + digestSize bytes: the first byte is leading and the rest are all
    // 0x5A. For example, (0x01, 64) signs 65 bytes, the form the name and folder tests use as
    // their hash. The cases refused for their form change only the leading byte or the length.
    std::string SignedMessage(uint8_t leading, size_t digestSize) const {
        std::vector<uint8_t> message(1 + digestSize, 0x5A);
        message[0] = leading;
        return DevSigner::Base64(signer.SignRaw(message));
    }

    // Starts one set of jobs on a fresh download list from the record and waits up to 10 seconds
    // for all of them. It returns Start's own result, so true can still come with fatal errors
    // recorded by the jobs, while false means Start itself refused.
    bool Run(uint32_t count = 1, bool steam = false) {
        ClientDownloadSettings settings;
        settings.startedBySteam = steam;
        settings.workingFolder = dir / "working";
        settings.binaryCount = count;
        settings.binaryType = 2;
        settings.launcherFolder = dir / "launcher";
        settings.folderErrorText = "Loading configuration";
        // Held in owned for the whole call, so the downloads object lives until the wait on its
        // jobs has returned.
        const auto owned = record->MakeDownloads();
        ClientDownloads& downloads = *owned;
        const bool started = downloads.Start(settings);
        EXPECT_TRUE(downloads.WaitAllDone(10s));
        return started;
    }

    // Requires exactly one fatal error with the given exit code, sub-code 0 and message key, and
    // no ready call. The key defaults to the save-file message.
    void ExpectOnlyFatal(uint32_t code, const char* key = "err_save_file") {
        const auto errors = record->fatalErrors.Errors();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(ToExitCode(errors[0].fatalCode), code);
        EXPECT_EQ(errors[0].subCode, 0);
        EXPECT_EQ(errors[0].messageKey, key);
        EXPECT_EQ(record->ReadyCalls(), 0);
    }

    // A fresh record for each loop case, so errors and ready calls from one case never count
    // toward the next.
    void ResetRecord() { record = std::make_unique<ClientFilesRecord>(); }

    TempDir dir;
    DevSigner signer{KV_DEV_SIGNING_KEY_PATH};
    std::unique_ptr<ClientFilesRecord> record = std::make_unique<ClientFilesRecord>();
};

// Each case gets its own record and must end with exactly fatal 14 alone, while the launcher
// folder stays empty or is never made.
TEST_F(ClientDownloadsUnitTest, SignedHashesOfTheWrongFormAreRefused) {
    const struct {
        const char* name;
        std::string hash;
    } cases[] = {
        {"opens to 64 bytes", SignedMessage(0x00, 64)},
        {"opens to 66 bytes", SignedMessage(0x01, 65)},
        {"not base64", "this is not base64!"},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetRecord();
        Configure("data.pak", c.hash);
        EXPECT_TRUE(Run());
        ExpectOnlyFatal(14);
        EXPECT_EQ(EntryCount(dir / "launcher"), 0u);
    }
}

TEST_F(ClientDownloadsUnitTest, HostileNamesAreRefusedBeforeAnythingIsWritten) {
    // Covers parent steps, an absolute path, a backslash, a trailing slash and the empty name;
    // each must yield fatal 9 with nothing written.
    for (const char* name : {"../evil", "/tmp/evil", "\\evil", "a/../../evil", "..", "sub/", ""}) {
        SCOPED_TRACE(name);
        ResetRecord();
        Configure(name, SignedMessage(0x01, 64));
        EXPECT_TRUE(Run());
        ExpectOnlyFatal(9);
        EXPECT_EQ(EntryCount(dir / "launcher"), 0u);
        EXPECT_EQ(EntryCount(dir.Path()), 1u);  // the launcher folder alone
    }
}

TEST_F(ClientDownloadsUnitTest, HostileInstallFolderLevelsAreRefused) {
    // These levels make Start itself return false, with fatal 13 under the folder error text. The
    // temporary folder stays fully empty, so not even the launcher folder is created.
    for (const char* extra : {"cache_variant_suffix=../../x\n", "zel_branch=..\n", "cache_variant_suffix=/abs\n"}) {
        SCOPED_TRACE(extra);
        ResetRecord();
        Configure("data.pak", SignedMessage(0x01, 64), extra);
        EXPECT_FALSE(Run());
        ExpectOnlyFatal(13, "Loading configuration");
        EXPECT_EQ(EntryCount(dir.Path()), 0u);
    }
}

TEST_F(ClientDownloadsUnitTest, InstallFolderLevels) {
    // Empty levels give the launcher folder itself. The first level becomes its own folder, while
    // slashes in the second are turned into underscores: "live/main" gives "live_main". A ".."
    // level gives the empty string, which is the refusal.
    EXPECT_EQ(ClientDownloads::BuildInstallFolder("/c/launcher", "", ""), "/c/launcher");
    EXPECT_EQ(ClientDownloads::BuildInstallFolder("/c/launcher", "hd", "live/main"), "/c/launcher/hd/live_main");
    EXPECT_EQ(ClientDownloads::BuildInstallFolder("/c/launcher", "", "a/b/c"), "/c/launcher/a_b_c");
    EXPECT_EQ(ClientDownloads::BuildInstallFolder("/c/launcher", "..", ""), "");
}

TEST_F(ClientDownloadsUnitTest, InstallFolderThatCannotBeMadeIsFatal13) {
    // A regular file where the launcher folder should be means the install folder cannot be made.
    // The one error carries that path and an error pair.
    ASSERT_TRUE(WriteWholeFile(dir / "launcher", "a file where the folder should be"));
    Configure("data.pak", SignedMessage(0x01, 64));
    EXPECT_FALSE(Run());
    const auto errors = record->fatalErrors.Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].fatalCode, FatalCode::ClientFileDownload);
    EXPECT_EQ(errors[0].messageKey, "Loading configuration");
    EXPECT_EQ(errors[0].detailPath, dir / "launcher");
    EXPECT_TRUE(errors[0].errorPair.IsError());
}

// With every file already in place, even when all jobs end before the list is
// complete, the launch still moves on once.
TEST_F(ClientDownloadsUnitTest, ValidLocalCopyReachesReadyWithoutDownloading) {
    // A local copy whose Whirlpool digest and crc32 both match the document, so the job finds it
    // valid and never needs to download.
    const std::string text = "client program";
    uint8_t digest[64];
    WhirlpoolDigest(text.data(), text.size(), digest);
    const uint32_t crc = static_cast<uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(text.data()), text.size()));
    ASSERT_EQ(mkdir((dir / "launcher").c_str(), 0755), 0);
    ASSERT_TRUE(WriteWholeFile(dir / "launcher/game", text));
    // The crc is written as a signed 32-bit number; a crc of 0xFFFFFFFF appears as -1, which
    // ParseExpectedCrc maps back to the same value.
    record->config.Parse("binary_name=game\nbinary_count=1\ncodebase=http://localhost:1/\ndownload_name_0=game\n"
                         "download_crc_0=" +
                         std::to_string(static_cast<int32_t>(crc)) +
                         "\ndownload_hash_0=" + signer.SignDigestBase64(digest) + "\n");
    EXPECT_TRUE(Run());
    EXPECT_TRUE(record->fatalErrors.Errors().empty());
    EXPECT_EQ(record->ReadyCalls(), 1);
    struct stat status;
    ASSERT_EQ(stat((dir / "launcher/game").c_str(), &status), 0);
    // A valid copy must end up executable by owner, group and others.
    EXPECT_EQ(status.st_mode & 0111, 0111u);
}

TEST_F(ClientDownloadsUnitTest, SteamStartCopiesSteamsLibraryFirst) {
    ASSERT_EQ(mkdir((dir / "working").c_str(), 0755), 0);
    ASSERT_TRUE(WriteWholeFile(dir / "working/libsteam_api.so", "steam library"));
    record->config.Parse("binary_name=game\n");
    // Without startedBySteam nothing is copied into the launcher folder. The second run, with it
    // set, copies libsteam_api.so from the working folder with its bytes unchanged.
    EXPECT_TRUE(Run(0, false));
    EXPECT_EQ(EntryCount(dir / "launcher"), 0u);
    EXPECT_TRUE(Run(0, true));
    std::string copied;
    ASSERT_TRUE(ReadWholeFile(dir / "launcher/libsteam_api.so", copied));
    EXPECT_EQ(copied, "steam library");
}

// With a binary count of 0 there are no jobs, yet ready is still signalled exactly once.
TEST_F(ClientDownloadsUnitTest, NoFilesIsReadyAtOnce) {
    record->config.Parse("binary_name=game\n");
    EXPECT_TRUE(Run(0));
    EXPECT_EQ(record->ReadyCalls(), 1);
}

}  // namespace

}  // namespace kv
