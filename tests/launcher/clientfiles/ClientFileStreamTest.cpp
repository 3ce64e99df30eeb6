// A client file's body through the real decoder into real files: memory,
// the edge cases of the stream, and a full disk.
#include "launcher/clientfiles/ClientFileStream.h"
#include "libs/hash/Whirlpool.h"
#include "libs/lzma/LzmaCompressor.h"

#include "support/TempDir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kv {

namespace {

using Bytes = std::vector<uint8_t>;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderAddressSanitizer = true;
#else
constexpr bool kUnderAddressSanitizer = false;
#endif
#if defined(__SANITIZE_THREAD__)
constexpr bool kUnderThreadSanitizer = true;
#else
constexpr bool kUnderThreadSanitizer = false;
#endif

Bytes SampleData(size_t size) {
    Bytes data(size);
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<uint8_t>(((i + 7) * 2654435761u) >> ((i / 4096) % 2 ? 13 : 29));
    return data;
}

Bytes Pack(const Bytes& data) {
    Bytes packed;
    EXPECT_TRUE(CompressLzmaAlone(data.data(), data.size(), packed));
    return packed;
}

void SetStatedSize(Bytes& packed, uint64_t size) {
    if (packed.size() < kLzmaAloneHeaderSize)
        return;
    for (int i = 0; i < 8; ++i)
        packed[5 + i] = static_cast<uint8_t>(size >> (8 * i));
}

// The output of a shell command (xz here).
Bytes CommandOutput(const std::string& command) {
    Bytes output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return output;
    char buffer[65536];
    for (size_t count; (count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.insert(output.end(), buffer, buffer + count);
    EXPECT_EQ(pclose(pipe), 0) << command;
    return output;
}

Bytes Digest(const Bytes& data) {
    Bytes digest(kWhirlpoolDigestSize);
    WhirlpoolDigest(data.data(), data.size(), digest.data());
    return digest;
}

std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

// Anonymous resident memory of this process, from /proc/self/status.
uint64_t AnonymousResidentBytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("RssAnon:", 0) == 0)
            return std::strtoull(line.c_str() + 8, nullptr, 10) * 1024;
    }
    return 0;
}

struct Outcome {
    bool expanded = false;  // FinishExpansion succeeded
    bool committed = false;
    bool inPlace = false;
    PendingError failure;
    Bytes digest;
};

// One body fed in pieces as a transfer would, then finished and, when the
// digest is the wanted one, committed as the job does.
Outcome Stream(const std::string& path, const Bytes& body, const Bytes& wanted, size_t piece = 16384) {
    Outcome outcome;
    ClientFileStream stream(path, false, [](const std::string&) { return true; });
    EXPECT_TRUE(stream.BeginBody(200, "application/octet-stream"));
    bool fed = true;
    for (size_t at = 0; fed && at < body.size(); at += piece)
        fed = stream.TakeBody(body.data() + at, std::min(piece, body.size() - at));
    outcome.inPlace = stream.ExpandsInPlace();
    outcome.digest.resize(kWhirlpoolDigestSize);
    outcome.expanded = fed && stream.FinishExpansion(outcome.digest.data());
    if (outcome.expanded && outcome.digest == wanted)
        outcome.committed = stream.Commit();
    outcome.failure = stream.Failed();
    return outcome;
}

// A file packed with a 64 MiB dictionary, as the strongest presets do, costs
// the process no window of its own: the window is the file's pages.
TEST(ClientFileStreamTest, LargestDictionaryAddsNoAnonymousMemory) {
    // ThreadSanitizer shadows every page the decoder touches, the mapped
    // file's too, several times over in anonymous memory: nothing to weigh.
    if (kUnderThreadSanitizer)
        GTEST_SKIP() << "ThreadSanitizer's shadow of the mapping is anonymous memory";
    TempDir dir;
    const size_t size = 80u << 20;
    Bytes packed = CommandOutput("head -c " + std::to_string(size) + " /dev/zero | xz --format=lzma -9");
    ASSERT_GT(packed.size(), 13u);
    LzmaAloneHeader header{};
    ASSERT_TRUE(ReadLzmaAloneHeader(packed.data(), packed.size(), header));
    ASSERT_EQ(header.dictionarySize, 64u << 20);
    SetStatedSize(packed, size);
    const Bytes zeros(size, 0);
    const Bytes wanted = Digest(zeros);

    const uint64_t before = AnonymousResidentBytes();
    std::atomic<bool> done{false};
    std::atomic<uint64_t> most{before};
    std::thread sampler([&] {
        while (!done) {
            most = std::max(most.load(), AnonymousResidentBytes());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const Outcome outcome = Stream(dir / "data.pak", packed, wanted, 4096);
    done = true;
    sampler.join();
    EXPECT_TRUE(outcome.inPlace);
    ASSERT_TRUE(outcome.committed);
    // A window of the decoder's own would add 64 MiB. AddressSanitizer adds
    // its shadow of the bytes written through the mapping (one in eight).
    const uint64_t shadow = kUnderAddressSanitizer ? size / 8 : 0;
    EXPECT_LT(most - before, (8u << 20) + shadow);
    std::string written;
    ASSERT_TRUE(ReadWholeFile(dir / "data.pak", written));
    EXPECT_EQ(written.size(), size);
    EXPECT_EQ(written.find_first_not_of('\0'), std::string::npos);
}

TEST(ClientFileStreamTest, EdgeCasesOfTheStream) {
    const Bytes data = SampleData(300000);
    const Bytes packed = Pack(data);
    Bytes unstated = packed;
    SetStatedSize(unstated, kLzmaSizeNotStated);
    Bytes statesMore = packed;
    SetStatedSize(statesMore, kLzmaLargestUnpackedSize);
    Bytes corrupt = packed;
    corrupt[13] = 0x80;
    const Bytes cut(packed.begin(), packed.begin() + static_cast<long>(packed.size() / 2));
    struct Case {
        const char* name;
        Bytes body;
        Bytes saved;  // the file's bytes, when it is saved
        bool expanded;
        FatalCode code;
        int32_t subCode;
    };
    const Case cases[] = {
        {"no bytes", Pack({}), {}, true, FatalCode{}, 0},
        {"whole", packed, data, true, FatalCode{}, 0},
        {"states more than it holds", statesMore, data, true, FatalCode{}, 0},
        {"cut short: the digest differs", cut, {}, true, FatalCode{}, 0},
        {"size not stated", unstated, {}, false, FatalCode::Expansion, kLzmaOk},
        {"corrupt", corrupt, {}, false, FatalCode::Expansion, kLzmaDataError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const bool saves = c.expanded && c.code == FatalCode{} && c.body != cut;
        const Outcome outcome = Stream(dir / "file", c.body, Digest(saves ? c.saved : data));
        EXPECT_EQ(outcome.expanded, c.expanded);
        EXPECT_EQ(outcome.failure.fatalCode, c.code);
        EXPECT_EQ(outcome.failure.subCode, c.subCode);
        EXPECT_EQ(outcome.committed, saves);
        if (saves) {
            std::string written;
            ASSERT_TRUE(ReadWholeFile(dir / "file", written));
            EXPECT_TRUE(written == std::string(c.saved.begin(), c.saved.end()));
            EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"file"});
        } else {
            EXPECT_TRUE(FolderEntries(dir.Path()).empty());  // the temporary file went with the stream
        }
    }
}

// A stream saving folder/name that has been fed the first bytes of its body;
// the rest when the test says.
class StreamUnderWay {
public:
    StreamUnderWay(std::string folder, const std::string& name, const Bytes& body, size_t fed)
        : folder(std::move(folder)), name(name), body(body), stream(this->folder + "/" + name, false, AnyType) {
        EXPECT_TRUE(stream.BeginBody(200, "application/octet-stream"));
        EXPECT_TRUE(Feed(fed));
    }

    // The temporary file the body is expanded into in place; empty when it
    // is not (or not yet).
    std::string Temporary() const {
        if (!stream.ExpandsInPlace())
            return {};
        for (const std::string& entry : FolderEntries(folder)) {
            if (entry.rfind(name + ".partial-", 0) == 0)
                return folder + "/" + entry;
        }
        return {};
    }
    bool FeedTheRest() {
        if (!Feed(body.size()))
            return false;
        uint8_t digest[kWhirlpoolDigestSize];
        return stream.FinishExpansion(digest);
    }
    const PendingError& Failed() const { return stream.Failed(); }

private:
    static bool AnyType(const std::string&) { return true; }
    bool Feed(size_t end) {
        for (; at < end; at += std::min(kPiece, end - at)) {
            if (!stream.TakeBody(body.data() + at, std::min(kPiece, end - at)))
                return false;
        }
        return true;
    }

    static constexpr size_t kPiece = 4096;
    const std::string folder;
    const std::string name;
    const Bytes& body;
    ClientFileStream stream;
    size_t at = 0;
};

// A file cut underneath while it is expanded into it faults on the next
// touch of the mapping: the save error, never a crash, and nothing stays.
TEST(ClientFileStreamTest, FileCutUnderTheExpansionIsASaveError) {
    TempDir dir;
    const Bytes data = SampleData(4u << 20);
    const Bytes packed = Pack(data);
    StreamUnderWay under(dir.Path(), "data.pak", packed, packed.size() / 4);
    const std::string temporary = under.Temporary();
    ASSERT_FALSE(temporary.empty());
    ASSERT_EQ(truncate(temporary.c_str(), 0), 0);

    EXPECT_FALSE(under.FeedTheRest());
    EXPECT_EQ(under.Failed().fatalCode, FatalCode::CreateFile);
    EXPECT_EQ(under.Failed().errorPair.code, EIO);
    EXPECT_EQ(under.Failed().detailPath, dir / "data.pak");
    EXPECT_TRUE(FolderEntries(dir.Path()).empty());
}

// A small file system, so a full disk can be had; mounting needs root (as CI
// runs), elsewhere the test is skipped.
class FullDiskTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string command = "mount -t tmpfs -o size=1m kv-full-disk '" + dir.Path() + "' 2>/dev/null";
        if (std::system(command.c_str()) != 0)
            GTEST_SKIP() << "cannot mount a small tmpfs here (not root?)";
        mounted = true;
    }
    void TearDown() override {
        if (mounted) {
            EXPECT_EQ(std::system(("umount '" + dir.Path() + "'").c_str()), 0);
        }
    }

    // Writes a file until the disk is full.
    static void FillDisk(const std::string& path) {
        const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(descriptor, 0);
        const std::string block(4096, 'f');
        while (write(descriptor, block.data(), block.size()) > 0) {
        }
        EXPECT_EQ(errno, ENOSPC);
        close(descriptor);
    }

    TempDir dir;
    bool mounted = false;
};

// A file larger than the disk fails as a write does (ENOSPC, before any digest
// check), never with a fault on the mapping, and leaves nothing; one that fits
// is saved although disk space is reserved in larger steps.
TEST_F(FullDiskTest, FullDiskIsAWriteError) {
    const Bytes large = SampleData(4u << 20);
    const Outcome full = Stream(dir / "large", Pack(large), Digest(large));
    EXPECT_TRUE(full.inPlace);
    EXPECT_FALSE(full.expanded);
    EXPECT_EQ(full.failure.fatalCode, FatalCode::ShortWrite);
    EXPECT_EQ(full.failure.errorPair.code, ENOSPC);
    EXPECT_EQ(full.failure.detailPath, dir / "large");
    EXPECT_TRUE(FolderEntries(dir.Path()).empty());

    const Bytes small = SampleData(256u << 10);
    const Outcome fits = Stream(dir / "small", Pack(small), Digest(small));
    EXPECT_TRUE(fits.inPlace);
    ASSERT_TRUE(fits.committed);
    std::string written;
    ASSERT_TRUE(ReadWholeFile(dir / "small", written));
    EXPECT_TRUE(written == std::string(small.begin(), small.end()));
}

// Space reserved ahead that the file system cannot give after all (as
// copy-on-write and network file systems may fail a write through the
// mapping): the fault on the page is the full-disk error, and nothing stays.
// Here the reserved blocks of the file's second half are taken back and the
// disk filled before the expansion reaches them.
TEST_F(FullDiskTest, NoRoomForAReservedPageIsAFullDisk) {
    const Bytes data = SampleData(600u << 10);
    const Bytes packed = Pack(data);
    StreamUnderWay under(dir.Path(), "data.pak", packed, packed.size() / 8);
    const std::string temporary = under.Temporary();
    ASSERT_FALSE(temporary.empty());
    const int descriptor = open(temporary.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    const off_t half = static_cast<off_t>(data.size() / 2);
    ASSERT_EQ(
        fallocate(descriptor, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, half, static_cast<off_t>(data.size()) - half),
        0);
    close(descriptor);
    FillDisk(dir / "filler");

    EXPECT_FALSE(under.FeedTheRest());
    EXPECT_EQ(under.Failed().fatalCode, FatalCode::ShortWrite);
    EXPECT_EQ(under.Failed().errorPair.code, ENOSPC);
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"filler"});
}

}  // namespace

}  // namespace kv
