// The install folder on the file systems players install games to: the real
// launcher, with its install folder made to behave like vfat, exFAT or a
// network folder by the folder shim (LD_PRELOAD), and files packed and named
// as a maker's packer may do.
#include "E2eGame.h"
#include "support/CaseName.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace kv {

namespace {

// The install folder is a level below the launcher's own folder, as a drive
// mounted there would be: the instance lock stays on the folder above.
constexpr const char* kVariant = "usb";
// How often a launch that should end by itself is looked at for a box.
constexpr int kBoxLookMs = 200;
// Requests of a launch that fails: the other files may or may not have been asked for.
constexpr size_t kAnyCount = SIZE_MAX;

std::string ShimLibrary() {
    return std::string(KV_BUILD_DIR) + "/tests/libkv-folder-shim.so";
}

struct FolderCase {
    const char* name;
    std::map<std::string, std::string> shim{};  // the folder shim's settings; none: no shim
    bool shimOnLauncherFolder = false;          // the shim's folder is the launcher's own, not the drive's
    std::vector<std::string> serverFlags{};
    std::vector<std::string> alsoServed{};            // client files besides the game's own
    std::map<std::string, mode_t> installedBefore{};  // served files in place before the start, with their modes
    std::vector<std::string> leftovers{};             // what a killed launcher left, there before the start
    int status = 0;
    std::string textStart{};      // of the fatal box; empty: none
    size_t requests = kAnyCount;  // client-file requests
};

class InstallFolderE2eTest : public ::testing::TestWithParam<FolderCase> {
protected:
    std::string Folder() const { return game.InstallFolder() + "/" + kVariant; }
    std::string Path(const std::string& name) const { return Folder() + "/" + name; }

    void PutInstalled(const std::string& name, const std::string& bytes, mode_t mode) {
        ASSERT_TRUE(WriteWholeFile(Path(name), bytes));
        ASSERT_EQ(chmod(Path(name).c_str(), mode), 0);
    }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Folder()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string Installed(const std::string& name) const {
        std::string bytes;
        ReadWholeFile(Path(name), bytes);
        return bytes;
    }

    std::map<std::string, std::string> Environment(const FolderCase& folderCase) const {
        if (folderCase.shim.empty())
            return {};
        std::map<std::string, std::string> environment = folderCase.shim;
        environment["LD_PRELOAD"] = ShimLibrary();
        const std::string shimmed = folderCase.shimOnLauncherFolder ? game.InstallFolder() : Folder();
        environment["KV_SHIM_FOLDER"] = std::filesystem::canonical(shimmed).string();
        return environment;
    }

    E2eGame game;
};

TEST_P(InstallFolderE2eTest, LaunchEndsAsTheFolderAllows) {
    const FolderCase& folderCase = GetParam();
    game.AddDocumentLine(std::string("cache_variant_suffix=") + kVariant);
    for (const std::string& name : folderCase.alsoServed)
        game.PutFile(name, "served as " + name);
    ASSERT_TRUE(game.Serve(folderCase.serverFlags)) << game.Error();
    ASSERT_TRUE(std::filesystem::create_directories(Folder()));
    for (const auto& [name, mode] : folderCase.installedBefore)
        PutInstalled(name, game.ServedBytes(name), mode);
    for (const std::string& name : folderCase.leftovers)
        PutInstalled(name, "half", 0644);

    auto launcher = game.Launch({"--configURI", game.ConfigUri()}, Environment(folderCase));
    int status = -1;
    std::string text;
    if (folderCase.textStart.empty()) {
        // Ends by itself; a box would wait for an answer.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(E2eGame::kLaunchMs);
        bool ended = false;
        while (!(ended = launcher->WaitForExit(kBoxLookMs, status)) && launcher->FatalText().empty() &&
               std::chrono::steady_clock::now() < deadline) {
        }
        ASSERT_TRUE(ended) << "the launcher did not end: " << launcher->FatalText();
    } else {
        const E2eGame::FatalEnd end = E2eGame::AnswerFatalBox(*launcher);
        ASSERT_TRUE(end.boxShown) << "no error box appeared";
        ASSERT_TRUE(end.ended);
        status = end.status;
        text = end.text;
    }

    EXPECT_EQ(status, folderCase.status);
    EXPECT_EQ(text.substr(0, folderCase.textStart.size()), folderCase.textStart) << text;
    if (folderCase.requests != kAnyCount) {
        EXPECT_EQ(game.FileRequests(), folderCase.requests);
    }
    if (folderCase.status == 0) {
        // Every file in place under its name, nothing else beside them.
        EXPECT_EQ(Names(), game.ServedNames());
        for (const std::string& name : game.ServedNames())
            EXPECT_TRUE(Installed(name) == game.ServedBytes(name)) << name;
        EXPECT_EQ(access(Path(E2eGame::kBinaryName).c_str(), X_OK), 0);
        EXPECT_FALSE(game.ClientRecord().empty()) << "the client did not run";
    } else {
        for (const std::string& name : Names())
            EXPECT_EQ(name.find(".partial-"), std::string::npos) << name << " stayed";
        EXPECT_TRUE(game.ClientRecord().empty()) << "the client must not start";
    }
}

const std::string kSaveError = E2eTexts::kSaveError;

const FolderCase kFolderCases[] = {
    // vfat and exFAT with their default masks: every file is 0755 and a mode
    // change is refused; nothing needs one.
    {.name = "mode fixed, every file executable", .shim = {{"KV_SHIM_FILE_MODE", "755"}}, .requests = 3},
    // Masks that leave no file executable: the program cannot be run, which
    // is said before its transfer ends.
    {.name = "mode fixed, no file executable",
     .shim = {{"KV_SHIM_FILE_MODE", "644"}},
     .status = 9,
     .textStart = kSaveError + " (9)\n\nOperation not permitted"},
    // A program kept from an earlier run that the owner may run already.
    {.name = "mode fixed, kept program runnable",
     .shim = {{"KV_SHIM_FILE_MODE", "744"}},
     .installedBefore = {{E2eGame::kBinaryName, 0744}},
     .requests = 2},
    {.name = "mode fixed, kept program not runnable",
     .shim = {{"KV_SHIM_FILE_MODE", "644"}},
     .installedBefore = {{E2eGame::kBinaryName, 0644}},
     .status = 10,
     .textStart = kSaveError + " (10)\n\nOperation not permitted"},
    // A network folder without a lock manager: the files are saved without
    // locks, and with no other launcher running what a killed one left goes.
    {.name = "no locks", .shim = {{"KV_SHIM_NO_LOCKS", "1"}}, .leftovers = {"world.pak.partial-Ab12Cd"}, .requests = 3},
    // A home folder on such a network folder: the instance lock has no locks
    // either, and the launcher runs as the first one rather than taking every
    // slot for held. Unable to tell whether another launcher saves there, it
    // leaves what looks like a leftover.
    {.name = "no locks for the instance lock either",
     .shim = {{"KV_SHIM_NO_LOCKS", "1"}},
     .shimOnLauncherFolder = true,
     .requests = 3},
    // A FUSE or network folder that cannot map files: each file is expanded
    // through a window of the launcher's own and written piece by piece.
    {.name = "no mapping", .shim = {{"KV_SHIM_NO_MAPPING", "1"}}, .requests = 3},
    // Packed with a 128 MiB dictionary: expanded in place, with no window.
    {.name = "dictionary of 128 MiB", .serverFlags = {"--lzma-dictionary", "134217728"}, .requests = 3},
    // A client file named like a temporary file of another is neither
    // removed nor fetched again once it is in place.
    {.name = "listed name of the temporary form",
     .alsoServed = {"world.pak.partial-Ab12Cd"},
     .installedBefore = {{"world.pak", 0644}, {"world.pak.partial-Ab12Cd", 0644}},
     .requests = 2},
};

INSTANTIATE_TEST_SUITE_P(Folders, InstallFolderE2eTest, ::testing::ValuesIn(kFolderCases), CaseName());

// Bytes that do not compress, so the body takes as long as the file.
std::string Incompressible(size_t size) {
    std::string bytes(size, '\0');
    uint64_t state = 88172645463325252ull;
    for (char& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        byte = static_cast<char>(state >> 56);
    }
    return bytes;
}

// The temporary file big.pak is expanded into, once its space is reserved.
std::string ReservedTemporaryFile(const E2eGame& game) {
    for (const std::string& name : game.StrayInstalledNames()) {
        struct stat status {};
        const std::string path = game.InstallFolder() + "/" + name;
        if (name.rfind("big.pak.partial-", 0) == 0 && stat(path.c_str(), &status) == 0 && status.st_size > 0)
            return path;
    }
    return {};
}

// A file cut underneath the running expansion faults on the next touch of its
// mapping: the launcher shows the save error and ends with its code, as for
// any fatal error, and nothing of the file stays.
TEST(InstallFolderCutE2eTest, FileCutUnderTheExpansionIsASaveError) {
    E2eGame game;
    game.PutFile("big.pak", Incompressible(6 << 20));
    ASSERT_TRUE(game.Serve({"--rate", "2048"})) << game.Error();
    auto launcher = game.Launch();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(E2eGame::kLaunchMs);
    std::string temporary;
    while ((temporary = ReservedTemporaryFile(game)).empty() && std::chrono::steady_clock::now() < end)
        std::this_thread::yield();
    ASSERT_FALSE(temporary.empty()) << "the expansion was never caught on disk";
    ASSERT_EQ(truncate(temporary.c_str(), 0), 0);

    const E2eGame::FatalEnd fatal = E2eGame::AnswerFatalBox(*launcher);
    ASSERT_TRUE(fatal.boxShown) << "no error box appeared";
    EXPECT_EQ(fatal.boxes, 1);
    ASSERT_TRUE(fatal.ended);
    EXPECT_EQ(fatal.status, 9);
    const std::string text = kSaveError + " (9)\n\nInput/output error";
    EXPECT_EQ(fatal.text.substr(0, text.size()), text) << fatal.text;
    EXPECT_EQ(game.InstalledBytes("big.pak"), "");
    for (const std::string& name : game.StrayInstalledNames())
        EXPECT_EQ(name.find(".partial-"), std::string::npos) << name << " stayed";
    EXPECT_TRUE(game.ClientRecord().empty()) << "the client must not start";
}

}  // namespace

}  // namespace kv
