#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "libs/pipes/PipeConnection.h"
#include "libs/platform/ChildProcess.h"
#include "support/TempDir.h"

namespace kv {

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;
const std::string kStandin = std::string(KV_BUILD_DIR) + "/tools/standin-client/standin-client";

// A bare launcher side: records what the stand-in sends, answers nothing
// unless told to.
class Listener : public PipeConnection {
public:
    Listener() : PipeConnection("KV2LauncherConnection_77", true) {}
    ~Listener() override { Shutdown(); }
    bool WaitForMessages(size_t n) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 5s, [&] { return messages.size() >= n; });
    }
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
            messages.emplace_back(message.Data(), message.Data() + message.Size());
        }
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
    EXPECT_EQ(Run({"scenario", "normal"}), 2);
}

TEST_F(StandinClientTest, WithoutTheLauncherPipesItCannotConnect) {
    EXPECT_EQ(Run({"launcher", "77"}), 3);
}

TEST_F(StandinClientTest, SendsTheHandshakeItIsToldTo) {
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
        launcher.ReadingChannel().Start();
        launcher.WritingChannel().Start();
        std::vector<std::string> arguments = c.parameters;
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
    Run({"note", "two words", "record", record, "launcher", "77"});
    std::string text;
    ASSERT_TRUE(ReadWholeFile(record, text));
    EXPECT_EQ(text, "args [note] [two words] [record] [" + record + "] [launcher] [77]\n");
}

}  // namespace

}  // namespace kv
