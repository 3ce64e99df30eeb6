#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "libs/pipes/PipeConnection.h"
#include "libs/platform/ChildProcess.h"
#include "support/TempDir.h"

namespace kv {

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;
// Used both as the program to start and as argv[0], so the client's key and value pairs begin at
// index 1.
const std::string kStandin = std::string(KV_BUILD_DIR) + "/tools/standin-client/standin-client";

// A bare launcher side: records what the stand-in sends, answers nothing
// unless told to.
class Listener : public PipeConnection {
public:
    Listener() : PipeConnection("KV2LauncherConnection_77", true) {}
    ~Listener() override { Shutdown(); }
    bool WaitForMessages(size_t n) {
        std::unique_lock lock(mutex);
        // Returns false if fewer than n frames have arrived after five seconds; the predicate also
        // counts frames that came before the wait began.
        return changed.wait_for(lock, 5s, [&] { return messages.size() >= n; });
    }
    // Returns a copy, so callers read it without holding the lock.
    std::vector<Bytes> Messages() {
        std::lock_guard lock(mutex);
        return messages;
    }

protected:
    void OnConnected() override {}
    void OnDisconnected() override {}
    void OnMessage(ByteBuffer& message) override {
        {
            std::lock_guard lock(mutex);
            // The whole frame is kept, header included, so tests read the id from its first two
            // bytes.
            messages.emplace_back(message.Data(), message.Data() + message.Size());
        }
        // Notified after the lock is released.
        changed.notify_all();
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Bytes> messages;
};

class StandinClientTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1); }
    int Run(const std::vector<std::string>& arguments) {
        std::vector<std::string> argv{kStandin};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        EXPECT_EQ(child.Start(kStandin, argv, false), 0);
        return child.Wait();
    }
    TempDir dir;
    ChildProcess child;
};

TEST_F(StandinClientTest, WithoutALauncherIdItRefusesToRun) {
    // No "launcher" pair, so the client gives 2 before it tries to connect.
    EXPECT_EQ(Run({"scenario", "normal"}), 2);
}

TEST_F(StandinClientTest, WithoutTheLauncherPipesItCannotConnect) {
    // No Listener exists here, so the client finds no channel handles and gives 3.
    EXPECT_EQ(Run({"launcher", "77"}), 3);
}

TEST_F(StandinClientTest, SendsTheHandshakeItIsToldTo) {
    // Traced through SendHandshake: id 0, header 4 and version 4, each as two big-endian bytes;
    // "badversion" raises the default version to 5, "noversion" drops it, and "oldframing" sends a
    // single zero byte.
    const struct {
        std::vector<std::string> parameters;
        Bytes handshake;
    } cases[] = {
        {{}, {0, 0, 0, 4, 0, 4}},
        {{"header", "3", "version", "2"}, {0, 0, 0, 3, 0, 2}},
        {{"scenario", "badversion"}, {0, 0, 0, 4, 0, 5}},
        {{"noversion", "1"}, {0, 0, 0, 4}},
        {{"oldframing", "1"}, {0}},
    };
    for (const auto& c : cases) {
        Listener launcher;
        // Both channels run before the child starts; without a launcher side the client exits with
        // 3, as the test above shows.
        launcher.ReadingChannel().Start();
        launcher.WritingChannel().Start();
        std::vector<std::string> arguments = c.parameters;
        // "linger 0" keeps the badversion case from waiting for a reply.
        for (const char* word : {"launcher", "77", "linger", "0"})
            arguments.push_back(word);
        ChildProcess client;
        std::vector<std::string> argv{kStandin};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        ASSERT_EQ(client.Start(kStandin, argv, false), 0);
        ASSERT_TRUE(launcher.WaitForMessages(1));
        EXPECT_EQ(launcher.Messages().front(), c.handshake);
        client.Terminate(0);  // it waits for a reply that never comes
        client.Wait();
    }
}

TEST_F(StandinClientTest, RecordsItsArgumentsUnsplit) {
    const std::string record = dir / "record";
    // Nothing listens, so the run ends with 3, but Run records its arguments before it tries to
    // connect; "two words" is one argv entry and stays in one bracket.
    Run({"note", "two words", "record", record, "launcher", "77"});
    std::string text;
    ASSERT_TRUE(ReadWholeFile(record, text));
    EXPECT_EQ(text, "args [note] [two words] [record] [" + record + "] [launcher] [77]\n");
}

// The launcher's answers a served client waits for: the handshake reply naming
// its cache folder, the title and the quit answer to its window.
void AnswerLikeALauncher(Listener& launcher, const std::string& cacheFolder) {
    // Frame id 1 with 1 in the second header field, then eight zero bytes that the client skips
    // because it reads the folders from body offset 8, then the NUL-ended cache folder.
    Bytes reply = {0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    reply.insert(reply.end(), cacheFolder.begin(), cacheFolder.end());
    reply.push_back(0);
    reply.push_back(0);  // the user folder: empty
    launcher.WritingChannel().Write(reply);
    launcher.WritingChannel().Write(Bytes{0, 28, 0, 1});
    launcher.WritingChannel().Write(Bytes{0, 31, 0, 1, 1});
}

uint16_t Id(const Bytes& message) {
    // Frames under two bytes map to 0xFFFF, which matches none of the ids checked.
    return message.size() < 2 ? 0xFFFF : static_cast<uint16_t>(message[0] << 8 | message[1]);
}

}  // namespace

// The file-move scenario in both end orders: the batch's messages in order,
// one real move and the forced failures, whose targets exist, left alone.
TEST_F(StandinClientTest, MovesItsOwnFilesAndReportsThemInEitherEndOrder) {
    const struct {
        const char* endFirst;
        std::vector<uint16_t> ids;  // after the handshake, progress and window
    } cases[] = {
        {"0", {16, 17, 17, 17, 18, 18, 18, 19}},
        {"1", {16, 17, 17, 17, 19, 18, 18, 18}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("endfirst ") + c.endFirst);
        TempDir cache;
        Listener launcher;
        launcher.ReadingChannel().Start();
        launcher.WritingChannel().Start();
        ChildProcess client;
        const std::vector<std::string> argv{kStandin,   "scenario", "movefiles", "movefail", "2", "endfirst",
                                            c.endFirst, "exitcode", "3",         "launcher", "77"};
        ASSERT_EQ(client.Start(kStandin, argv, false), 0);
        ASSERT_TRUE(launcher.WaitForMessages(1));
        // The cache TempDir becomes the client's cache folder, so every move happens inside it.
        AnswerLikeALauncher(launcher, cache.Path());
        // movefiles ends without serving, so the client leaves with its exitcode right after the
        // batch.
        EXPECT_EQ(client.Wait(), 3);
        ASSERT_TRUE(launcher.WaitForMessages(12));
        std::vector<uint16_t> ids;
        for (const Bytes& message : launcher.Messages())
            ids.push_back(Id(message));
        ASSERT_EQ(ids.size(), 12u);
        // Four frames come before the batch: the handshake, two progress reports and the window
        // frame.
        EXPECT_EQ(std::vector<uint16_t>(ids.begin(), ids.begin() + 4), (std::vector<uint16_t>{0, 13, 13, 3}));
        EXPECT_EQ(std::vector<uint16_t>(ids.begin() + 4, ids.end()), c.ids);
        // The results: a success, then EEXIST (17) for each existing target.
        std::vector<uint8_t> errors;
        for (const Bytes& message : launcher.Messages())
            if (Id(message) == 18)
                errors.push_back(message.at(5));
        EXPECT_EQ(errors, (std::vector<uint8_t>{0, 17, 17}));
        std::string bytes;
        // a.dat was moved, b.dat stayed at its source, and c.dat's ready-made target kept its
        // newer data.
        EXPECT_TRUE(ReadWholeFile(cache / "moves/moved/a.dat", bytes));
        EXPECT_EQ(bytes, "old a.dat");
        EXPECT_TRUE(ReadWholeFile(cache / "moves/b.dat", bytes));
        EXPECT_EQ(bytes, "old b.dat");
        EXPECT_TRUE(ReadWholeFile(cache / "moves/moved/c.dat", bytes));
        EXPECT_EQ(bytes, "newer c.dat");
    }
}

}  // namespace kv
