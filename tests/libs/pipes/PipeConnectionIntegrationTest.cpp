#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "libs/pipes/PipeConnection.h"
#include "libs/platform/PipeSocket.h"
#include "support/TempDir.h"

namespace kv {

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

Bytes BytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// Records every notification; tests wait on it with a bounded time-out.
class RecordingConnection : public PipeConnection {
public:
    RecordingConnection(const std::string& name, bool server) : PipeConnection(name, server) {}
    ~RecordingConnection() override { Shutdown(); }

    bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, done);
    }
    int Connected() {
        std::lock_guard l(mutex);
        return connected;
    }
    int Disconnected() {
        std::lock_guard l(mutex);
        return disconnected;
    }
    int OpenFailed() {
        std::lock_guard l(mutex);
        return openFailed;
    }
    std::vector<Bytes> Messages() {
        std::lock_guard l(mutex);
        return messages;
    }

    std::function<void()> onMessageHook;
    std::mutex mutex;
    std::condition_variable changed;
    int connected = 0, disconnected = 0, openFailed = 0;
    std::vector<Bytes> messages;

protected:
    void OnConnected() override {
        Bump([&] { ++connected; });
    }
    void OnDisconnected() override {
        Bump([&] { ++disconnected; });
    }
    void OnMessage(ByteBuffer& message) override {
        EXPECT_EQ(message.Position(), 0u);
        Bump([&] { messages.emplace_back(message.Data(), message.Data() + message.Size()); });
        if (onMessageHook)
            onMessageHook();
    }
    void OnOpenFailed() override {
        Bump([&] { ++openFailed; });
        PipeConnection::OnOpenFailed();
    }

private:
    void Bump(const std::function<void()>& change) {
        {
            std::lock_guard l(mutex);
            change();
        }
        changed.notify_all();
    }
};

// A peer that speaks raw bytes on the two sockets, as a client would.
struct RawPeer {
    int toServer = -1;    // "_i"
    int fromServer = -1;  // "_o"
    ~RawPeer() {
        if (toServer >= 0)
            close(toServer);
        if (fromServer >= 0)
            close(fromServer);
    }
    bool Connect(const std::string& name) {
        toServer = PipeSocket::Connect(PipeChannel::PipePath(name, true));
        fromServer = PipeSocket::Connect(PipeChannel::PipePath(name, false));
        return toServer >= 0 && fromServer >= 0;
    }
    void Send(const Bytes& bytes) const { ASSERT_TRUE(PipeSocket::WriteExact(toServer, bytes.data(), bytes.size())); }
    Bytes Receive(size_t n) const {
        Bytes bytes(n);
        if (!PipeSocket::ReadExact(fromServer, -1, bytes.data(), n))
            bytes.clear();
        return bytes;
    }
};

class PipeConnectionTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1); }
    // A server connection with a raw peer attached to both sockets.
    void ConnectServer(RecordingConnection& server, RawPeer& peer) {
        server.ReadingChannel().Start();
        server.WritingChannel().Start();
        ASSERT_TRUE(peer.Connect(kName));
        ASSERT_TRUE(server.WaitFor([&] { return server.connected > 0; }));
    }

    const std::string kName = "TestConnection_1F";
    TempDir runtime;
};

TEST_F(PipeConnectionTest, MessageGoesOutAsLengthThenPayload) {
    RecordingConnection server(kName, true);
    RawPeer peer;
    ConnectServer(server, peer);
    EXPECT_TRUE(server.WritingChannel().Write(BytesOf("abc")));
    EXPECT_EQ(peer.Receive(5), (Bytes{3, 0, 'a', 'b', 'c'}));
    ByteBuffer buffer;  // a buffer sends what was written into it, not its whole storage
    buffer.Reserve(10);
    buffer.WriteU16(0x0102);
    EXPECT_TRUE(server.WritingChannel().Write(buffer));
    EXPECT_EQ(peer.Receive(4), (Bytes{2, 0, 1, 2}));
}

TEST_F(PipeConnectionTest, LongestMessageFitsAndOneMoreByteIsRefused) {
    RecordingConnection server(kName, true);
    RawPeer peer;
    ConnectServer(server, peer);
    EXPECT_FALSE(server.WritingChannel().Write(Bytes(65536, 7)));
    Bytes longest(65535, 9);
    std::thread writer([&] { EXPECT_TRUE(server.WritingChannel().Write(longest)); });
    const Bytes frame = peer.Receive(65537);
    writer.join();
    ASSERT_EQ(frame.size(), 65537u);
    EXPECT_EQ(frame[0], 0xff);
    EXPECT_EQ(frame[1], 0xff);
    EXPECT_EQ(Bytes(frame.begin() + 2, frame.end()), longest);
    EXPECT_EQ(server.Disconnected(), 0);
}

TEST_F(PipeConnectionTest, ReceivedFrameArrivesWholeEvenWhenSplit) {
    RecordingConnection server(kName, true);
    RawPeer peer;
    ConnectServer(server, peer);
    peer.Send({5});
    peer.Send({0, 'h', 'e'});
    peer.Send({'l', 'l', 'o'});
    ASSERT_TRUE(server.WaitFor([&] { return !server.messages.empty(); }));
    EXPECT_EQ(server.Messages(), std::vector<Bytes>{BytesOf("hello")});
}

TEST_F(PipeConnectionTest, EmptyFrameIsConsumedWithoutMessage) {
    RecordingConnection server(kName, true);
    RawPeer peer;
    ConnectServer(server, peer);
    const auto start = std::chrono::steady_clock::now();
    peer.Send({0, 0, 1, 0, 'x'});
    ASSERT_TRUE(server.WaitFor([&] { return !server.messages.empty(); }));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);  // the pause after an empty frame
    EXPECT_EQ(server.Messages(), std::vector<Bytes>{BytesOf("x")});
}

TEST_F(PipeConnectionTest, WriteBeforeThePeerConnectsIsFalse) {
    RecordingConnection server(kName, true);
    EXPECT_FALSE(server.WritingChannel().Write(BytesOf("early")));  // not even started
    server.ReadingChannel().Start();
    server.WritingChannel().Start();
    EXPECT_FALSE(server.WritingChannel().Write(BytesOf("early")));
    EXPECT_EQ(server.Disconnected(), 0);
}

TEST_F(PipeConnectionTest, WriteWaitsForAPeerThatIsOnTheOtherSocketAlready) {
    RecordingConnection server(kName, true);
    server.ReadingChannel().Start();
    server.WritingChannel().Start();
    RawPeer peer;
    peer.toServer = PipeSocket::Connect(PipeChannel::PipePath(kName, true));
    ASSERT_TRUE(server.WaitFor([&] { return server.connected > 0; }));
    std::thread late([&] { peer.fromServer = PipeSocket::Connect(PipeChannel::PipePath(kName, false)); });
    EXPECT_TRUE(server.WritingChannel().Write(BytesOf("hi")));
    late.join();
    EXPECT_EQ(peer.Receive(4), (Bytes{2, 0, 'h', 'i'}));
}

TEST_F(PipeConnectionTest, ClosingPeerIsReportedTwiceByTheReadingChannel) {
    auto server = std::make_unique<RecordingConnection>(kName, true);
    {
        RawPeer peer;
        ConnectServer(*server, peer);
    }
    ASSERT_TRUE(server->WaitFor([&] { return server->disconnected >= 2; }));
    EXPECT_FALSE(server->WritingChannel().Write(BytesOf("late")));
    server.reset();  // nothing more after destruction (the recorder is gone with it)
}

TEST_F(PipeConnectionTest, CloseInsideOnMessageGivesOneDisconnect) {
    RecordingConnection server(kName, true);
    server.onMessageHook = [&] { server.Close(); };
    RawPeer peer;
    ConnectServer(server, peer);
    peer.Send({1, 0, 'a', 1, 0, 'b'});
    ASSERT_TRUE(server.WaitFor([&] { return server.disconnected > 0; }));
    server.WaitFor([] { return false; }, 200ms);  // give stray notifications a chance
    EXPECT_EQ(server.Disconnected(), 1);
    EXPECT_EQ(server.Messages(), std::vector<Bytes>{BytesOf("a")});
}

TEST_F(PipeConnectionTest, SecondPeerIsRefused) {
    RecordingConnection server(kName, true);
    RawPeer peer;
    ConnectServer(server, peer);
    RawPeer second;
    EXPECT_FALSE(second.Connect(kName));
}

// Connects to "_i" from a child that runs as another user; the child exits 0
// when the server hung up on it.
int ConnectAsOtherUser(const std::string& path) {
    const pid_t child = fork();
    if (child == 0) {
        if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 0) != 0)
            _exit(3);
        setfsuid(0);  // reach the private folder; the socket still sees uid 65534
        const int fd = PipeSocket::Connect(path);
        if (fd < 0)
            _exit(4);
        char byte;
        _exit(recv(fd, &byte, 1, 0) == 0 ? 0 : 5);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(PipeConnectionTest, PeerOfAnotherUserIsRefused) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run a peer as another user";
    RecordingConnection server(kName, true);
    server.ReadingChannel().Start();
    server.WritingChannel().Start();
    EXPECT_EQ(ConnectAsOtherUser(PipeChannel::PipePath(kName, true)), 0);
    EXPECT_EQ(server.Connected(), 0);
    RawPeer peer;
    ASSERT_TRUE(peer.Connect(kName));  // the rightful peer is still welcome
    EXPECT_TRUE(server.WaitFor([&] { return server.connected > 0; }));
}

TEST_F(PipeConnectionTest, ClientModeTalksToServerMode) {
    RecordingConnection server(kName, true);
    server.ReadingChannel().Start();
    server.WritingChannel().Start();
    RecordingConnection client(kName, false);
    client.ReadingChannel().Start();
    client.WritingChannel().Start();
    ASSERT_TRUE(server.WaitFor([&] { return server.connected > 0; }));
    ASSERT_TRUE(client.WaitFor([&] { return client.connected > 0; }));
    EXPECT_TRUE(client.WritingChannel().Write(BytesOf("up")));
    EXPECT_TRUE(server.WritingChannel().Write(BytesOf("down")));
    ASSERT_TRUE(server.WaitFor([&] { return !server.messages.empty(); }));
    ASSERT_TRUE(client.WaitFor([&] { return !client.messages.empty(); }));
    EXPECT_EQ(server.Messages(), std::vector<Bytes>{BytesOf("up")});
    EXPECT_EQ(client.Messages(), std::vector<Bytes>{BytesOf("down")});
    client.Close();
    EXPECT_TRUE(server.WaitFor([&] { return server.disconnected > 0; }));
}

TEST_F(PipeConnectionTest, ClientWithoutServerFailsToOpenAndStaysQuiet) {
    RecordingConnection client(kName, false);
    client.ReadingChannel().Start();
    client.WritingChannel().Start();
    ASSERT_TRUE(client.WaitFor([&] { return client.openFailed == 2; }));
    EXPECT_FALSE(client.WritingChannel().Write(BytesOf("x")));
    EXPECT_EQ(client.Disconnected(), 0);
}

TEST_F(PipeConnectionTest, UnsafeRuntimeFolderIsNotUsed) {
    const std::string folder = runtime / "kelvane";
    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    chmod(folder.c_str(), 0777);
    EXPECT_EQ(PipeSocket::RuntimeFolder(), "");
    RecordingConnection server(kName, true);
    server.ReadingChannel().Start();
    ASSERT_TRUE(server.WaitFor([&] { return server.openFailed == 1; }));
}

}  // namespace

}  // namespace kv
