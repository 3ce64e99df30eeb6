/*
 * Tests for LocalFileCheck and for SaveClientFile and MakeExecutable, all against real files in a
 * temporary folder. LocalFileCheck is given a path, an expected CRC-32 and Whirlpool digest and a
 * stop callback; it reads the file in blocks of kBlockSize and reports an outcome, the file's
 * size, the bytes done and the errno of a failure. SaveClientFile writes bytes through a temporary
 * file that then replaces the target. Content, Crc and Digest build the files and the values the
 * checks are given.
 */
#include "launcher/clientfiles/ClientFileSave.h"
#include "launcher/clientfiles/LocalFileCheck.h"
#include "libs/hash/Whirlpool.h"

#include "support/TempDir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <vector>

namespace kv {

namespace {

// Fills the text byte by byte from i times 2654435761 shifted right by 13, keeping the low 8 bits:
// for i = 1, 2654435761 >> 13 = 324027, and 324027 mod 256 = 187.
std::string Content(size_t size) {
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>((i * 2654435761u) >> 13);
    return text;
}

// Starts from 0 and covers the whole text, so it yields the plain CRC-32 of the file that Check is
// expected to compute.
uint32_t Crc(const std::string& text) {
    return static_cast<uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(text.data()), text.size()));
}

std::vector<uint8_t> Digest(const std::string& text) {
    std::vector<uint8_t> digest(kWhirlpoolDigestSize);
    WhirlpoolDigest(text.data(), text.size(), digest.data());
    return digest;
}

// Skips "." and ".."; readdir gives no set order, so callers compare the result only when it holds
// one name or by its count.
std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    while (dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, ".."))
            names.push_back(entry->d_name);
    }
    closedir(dir);
    return names;
}

// Sizes cover an empty file, a partial block, exactly one block, one byte past it and several
// blocks plus a tail; after a Match both FileSize and BytesDone equal the size.
TEST(LocalFileCheckTest, MatchesAtEverySizeAndReportsProgress) {
    TempDir dir;
    const auto stop = [] { return false; };
    for (size_t size : {size_t(0), size_t(1), LocalFileCheck::kBlockSize, LocalFileCheck::kBlockSize + 1,
                        size_t(3 * LocalFileCheck::kBlockSize + 17)}) {
        const std::string text = Content(size);
        ASSERT_TRUE(WriteWholeFile(dir / "f.bin", text));
        LocalFileCheck check;
        EXPECT_EQ(check.Check(dir / "f.bin", Crc(text), Digest(text).data(), stop), LocalFileCheck::Outcome::Match)
            << size;
        EXPECT_EQ(check.FileSize(), static_cast<int64_t>(size));
        EXPECT_EQ(check.BytesDone(), static_cast<int64_t>(size));
    }
}

// For a.dll a wrong CRC or a wrong digest each gives NoMatch; for a.pdb a wrong digest still
// matches while a wrong CRC does not; a.PDB behaves like a.dll, so the suffix is compared
// case-sensitively.
TEST(LocalFileCheckTest, MismatchesAndSymbolFiles) {
    TempDir dir;
    const auto stop = [] { return false; };
    const std::string text = Content(5000);
    const auto rightDigest = Digest(text);
    auto wrongDigest = rightDigest;
    // Flipping one bit of byte 10 gives a digest that differs from the right one in exactly that
    // bit.
    wrongDigest[10] ^= 1;
    const struct {
        const char* name;
        uint32_t crc;
        const uint8_t* digest;
        LocalFileCheck::Outcome outcome;
    } cases[] = {
        {"a.dll", Crc(text) ^ 1, rightDigest.data(), LocalFileCheck::Outcome::NoMatch},
        {"a.dll", Crc(text), wrongDigest.data(), LocalFileCheck::Outcome::NoMatch},
        {"a.pdb", Crc(text), wrongDigest.data(), LocalFileCheck::Outcome::Match},
        {"a.pdb", Crc(text) ^ 1, wrongDigest.data(), LocalFileCheck::Outcome::NoMatch},
        {"a.PDB", Crc(text), wrongDigest.data(), LocalFileCheck::Outcome::NoMatch},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteWholeFile(dir / c.name, text));
        LocalFileCheck check;
        EXPECT_EQ(check.Check(dir / c.name, c.crc, c.digest, stop), c.outcome) << c.name;
    }
}

TEST(LocalFileCheckTest, UnreadableAndStopped) {
    TempDir dir;
    bool stopping = false;
    const auto stop = [&] { return stopping; };
    const auto digest = Digest("");
    LocalFileCheck check;
    // The same check object is reused; Error reports the errno of the most recent failed check:
    // ENOENT for a missing path, EISDIR for a folder.
    EXPECT_EQ(check.Check(dir / "missing", 0, digest.data(), stop), LocalFileCheck::Outcome::Failed);
    EXPECT_EQ(check.Error(), ENOENT);
    ASSERT_EQ(mkdir((dir / "folder").c_str(), 0755), 0);
    EXPECT_EQ(check.Check(dir / "folder", 0, digest.data(), stop), LocalFileCheck::Outcome::Failed);
    EXPECT_EQ(check.Error(), EISDIR);

    // With the stop already set, the three-block file yields Stopped after exactly one block is
    // read, and even the missing file reports Stopped instead of Failed.
    stopping = true;
    const std::string text = Content(3 * LocalFileCheck::kBlockSize);
    ASSERT_TRUE(WriteWholeFile(dir / "big", text));
    EXPECT_EQ(check.Check(dir / "big", Crc(text), Digest(text).data(), stop), LocalFileCheck::Outcome::Stopped);
    EXPECT_EQ(check.BytesDone(), static_cast<int64_t>(LocalFileCheck::kBlockSize));
    EXPECT_EQ(check.Check(dir / "missing", 0, digest.data(), stop), LocalFileCheck::Outcome::Stopped);
}

// A pipe or a device at a client file's path is a file that cannot be read
// for its check: the check fails at once instead of waiting for a writer or
// reading without end.
TEST(LocalFileCheckTest, PipesAndDevicesFailWithoutBlocking) {
    TempDir dir;
    const std::string fifo = dir / "client.pak";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const auto digest = Digest("");
    // A fifo would leave open waiting for a writer and /dev/zero would never reach its end; both
    // must fail with EINVAL.
    for (const std::string& path : {fifo, std::string("/dev/zero")}) {
        std::atomic<bool> stopping{false};
        LocalFileCheck check;
        // Runs on its own thread so that a blocked check shows up as the 5-second wait timing out
        // instead of a hung test.
        auto outcome = std::async(std::launch::async,
                                  [&] { return check.Check(path, 0, digest.data(), [&] { return stopping.load(); }); });
        if (outcome.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            ADD_FAILURE() << path << ": the check blocked";
            // Let a blocked check end, so the test fails instead of hanging:
            // a writer that comes and goes ends the wait in open.
            stopping = true;
            const int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0)
                close(writer);
        }
        // get waits for the check whether it ended by itself or after the writer released it.
        EXPECT_EQ(outcome.get(), LocalFileCheck::Outcome::Failed) << path;
        EXPECT_EQ(check.Error(), EINVAL) << path;
    }
}

// The last argument picks the mode: false gives 0644, true gives 0755. Passing 10 as the size
// saves only the first 10 bytes, and a null pointer with size 0 saves an empty file.
TEST(ClientFileSaveTest, WritesThroughATemporaryFile) {
    TempDir dir;
    const std::string text = Content(100000);
    const auto plain = SaveClientFile(dir / "data.pak", reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                                      false);
    EXPECT_TRUE(plain.Saved());
    const auto program = SaveClientFile(dir / "game", reinterpret_cast<const uint8_t*>(text.data()), 10, true);
    EXPECT_TRUE(program.Saved());
    std::string back;
    ASSERT_TRUE(ReadWholeFile(dir / "data.pak", back));
    EXPECT_EQ(back, text);
    struct stat status;
    ASSERT_EQ(stat((dir / "data.pak").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0644u);
    ASSERT_EQ(stat((dir / "game").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0755u);
    EXPECT_EQ(status.st_size, 10);
    const auto empty = SaveClientFile(dir / "empty", nullptr, 0, false);
    EXPECT_TRUE(empty.Saved());
    // Exactly the three saved files remain, so each save left behind no temporary file.
    EXPECT_EQ(FolderEntries(dir.Path()).size(), 3u);  // no temporary file left
}

// A running program keeps its file: the new one is a new inode.
TEST(ClientFileSaveTest, ReplacesInsteadOfOverwriting) {
    TempDir dir;
    ASSERT_TRUE(WriteWholeFile(dir / "game", "old program"));
    // Opened before the save: the replacement swaps the directory entry, so this descriptor keeps
    // the old inode and pread returns its 11 bytes.
    const int fd = open((dir / "game").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::string text = "new program";
    EXPECT_TRUE(SaveClientFile(dir / "game", reinterpret_cast<const uint8_t*>(text.data()), text.size(), true).Saved());
    // Zero-filled so that EXPECT_STREQ finds a terminator right after the 11 bytes read.
    char old[32] = {};
    EXPECT_EQ(pread(fd, old, sizeof old, 0), 11);
    EXPECT_STREQ(old, "old program");
    close(fd);
    std::string back;
    ASSERT_TRUE(ReadWholeFile(dir / "game", back));
    EXPECT_EQ(back, text);
}

// A folder at the target fails with CreateFile and EISDIR, a missing parent folder with CreateFile
// and ENOENT; only "taken" remains afterwards.
TEST(ClientFileSaveTest, FailuresLeaveNothingBehind) {
    TempDir dir;
    ASSERT_EQ(mkdir((dir / "taken").c_str(), 0755), 0);
    const uint8_t byte = 1;
    const auto onFolder = SaveClientFile(dir / "taken", &byte, 1, false);
    EXPECT_EQ(onFolder.code, FatalCode::CreateFile);
    EXPECT_EQ(onFolder.error, EISDIR);
    const auto noFolder = SaveClientFile(dir / "missing/file", &byte, 1, false);
    EXPECT_EQ(noFolder.code, FatalCode::CreateFile);
    EXPECT_EQ(noFolder.error, ENOENT);
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"taken"});
}

TEST(ClientFileSaveTest, MakeExecutableFollowsReadBits) {
    TempDir dir;
    // Each read bit that is set gains the matching execute bit: 0644 becomes 0755, 0600 becomes
    // 0700, 0640 becomes 0750, and 0755 stays as it is.
    const struct { mode_t before, after; } cases[] = {{0644, 0755}, {0600, 0700}, {0755, 0755}, {0640, 0750}};
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteWholeFile(dir / "game", "x"));
        ASSERT_EQ(chmod((dir / "game").c_str(), c.before), 0);
        EXPECT_EQ(MakeExecutable(dir / "game"), 0);
        struct stat status;
        ASSERT_EQ(stat((dir / "game").c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, c.after);
    }
    // Returns 0 on success and the errno otherwise, here ENOENT.
    EXPECT_EQ(MakeExecutable(dir / "missing"), ENOENT);
}

}  // namespace

}  // namespace kv
