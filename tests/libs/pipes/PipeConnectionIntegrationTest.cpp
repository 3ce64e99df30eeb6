#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>
#include <mutex>
#include <string>
#include <sched.h>
#include <sys/fsuid.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "libs/pipes/PipeConnection.h"
#include "libs/platform/PipeSocket.h"
#include "support/ChildExit.h"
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

    // A started server whose peer has taken the socket it writes on, not yet
    // the one it reads from.
    void ConnectFirstSocketOnly(RecordingConnection& server, RawPeer& peer) {
        server.ReadingChannel().Start();
        server.WritingChannel().Start();
        peer.toServer = PipeSocket::Connect(PipeChannel::PipePath(kName, true));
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
    RawPeer peer;
    ConnectFirstSocketOnly(server, peer);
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

// Another living server of the same name (a launcher of the same process id
// in another process namespace) keeps its sockets: this one cannot open its
// own, and says so when it listens first.
TEST_F(PipeConnectionTest, SecondServerOfTheSameNameLeavesTheFirstItsSockets) {
    RecordingConnection first(kName, true);
    first.ReadingChannel().Start();
    first.WritingChannel().Start();
    {
        RecordingConnection second(kName, true);
        second.ReadingChannel().Start();
        second.WritingChannel().Start();
        ASSERT_TRUE(second.WaitFor([&] { return second.openFailed == 2; }));
    }
    {
        RecordingConnection third(kName, true);
        EXPECT_EQ(third.Listen(kName), EADDRINUSE);
    }
    RawPeer peer;
    ASSERT_TRUE(peer.Connect(kName));
    ASSERT_TRUE(first.WaitFor([&] { return first.connected > 0; }));
    EXPECT_TRUE(first.WritingChannel().Write(BytesOf("ok")));
    EXPECT_EQ(peer.Receive(4), (Bytes{2, 0, 'o', 'k'}));
}

// Enters a mount namespace of its own, in a user namespace of its own unless
// root, so that what the caller mounts is seen by this process alone. False
// when the system makes none here.
bool OwnMountNamespace() {
    if (geteuid() == 0) {
        if (unshare(CLONE_NEWNS) != 0)
            return false;
    } else {
        const std::string uidMap = "0 " + std::to_string(geteuid()) + " 1";
        const std::string gidMap = "0 " + std::to_string(getegid()) + " 1";
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !WriteWholeFile("/proc/self/setgroups", "deny") ||
            !WriteWholeFile("/proc/self/uid_map", uidMap) || !WriteWholeFile("/proc/self/gid_map", gidMap))
            return false;
    }
    return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// A socket file or lock file of the connection name is there.
bool LeftFilesOf(const std::string& name) {
    const auto is = [](const std::string& path, mode_t type) {
        struct stat info {};
        return lstat(path.c_str(), &info) == 0 && (info.st_mode & S_IFMT) == type;
    };
    const std::string lock = PipeSocket::RuntimeFolder() + "/" + SocketOwnerLock::LockName(name);
    return is(PipeChannel::PipePath(name, true), S_IFSOCK) || is(PipeChannel::PipePath(name, false), S_IFSOCK) ||
           is(lock, S_IFREG);
}

// Sockets or a lock file that cannot be made are told before the channels
// start, with the cause; nothing is left behind, and channels started anyway
// report that they could not open, as any other failure to open is. (A lock
// file that cannot be opened for want of descriptors is told as EMFILE by the
// lock itself: the sanitizers' own checks need descriptors too.)
TEST_F(PipeConnectionTest, ListenTellsWhyTheSocketsCannotBeMade) {
    constexpr int kNoNamespace = 200;
    constexpr int kLeftSomething = 201;
    constexpr int kNoOpenFailure = 202;
    using Setup = std::function<bool(const std::string& folder)>;
    const auto tmpfs = [](const char* options) {
        return
            [options](const std::string& folder) { return mount("tmpfs", folder.c_str(), "tmpfs", 0, options) == 0; };
    };
    const struct {
        const char* name;
        bool ownMounts;
        Setup setup;
        int error;
    } cases[] = {
        {"a read-only folder", true,
         [](const std::string& folder) {
             return mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
                    mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
         },
         EROFS},
        {"no inode left for the lock", true, tmpfs("mode=0700,nr_inodes=1"), ENOSPC},
        {"no inode left for a socket", true, tmpfs("mode=0700,nr_inodes=2"), ENOSPC},
        {"a folder in place of the lock file", false,
         [this](const std::string& folder) {
             return mkdir((folder + "/" + SocketOwnerLock::LockName(kName)).c_str(), 0700) == 0;
         },
         EISDIR},
        {"a file in place of a socket", false,
         [this](const std::string&) { return WriteWholeFile(PipeChannel::PipePath(kName, false), ""); }, EEXIST},
    };
    const std::string folder = runtime / "kelvane";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int status = ExitStatusInChild([&] {
            if (c.ownMounts && !OwnMountNamespace())
                return kNoNamespace;
            RecordingConnection server(kName, true);
            if (!c.setup(folder))
                return 203;
            const int error = server.Listen(kName);
            if (LeftFilesOf(kName))
                return kLeftSomething;
            server.ReadingChannel().Start();
            server.WritingChannel().Start();
            if (!server.WaitFor([&] { return server.openFailed == 2; }))
                return kNoOpenFailure;
            return error;
        });
        if (status == kNoNamespace) {
            std::printf("skipped: no mount namespace can be made here\n");
            continue;
        }
        EXPECT_EQ(status, c.error) << std::strerror(status);
        std::filesystem::remove_all(folder);
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    }
}

// A server that listened first serves its peer as one started at once does.
TEST_F(PipeConnectionTest, ServerThatListenedFirstServesItsPeer) {
    RecordingConnection server("Other_1", true);
    ASSERT_EQ(server.Listen(kName), 0);
    EXPECT_EQ(server.Name(), kName);
    RawPeer peer;
    ConnectServer(server, peer);
    peer.Send({2, 0, 'h', 'i'});
    ASSERT_TRUE(server.WaitFor([&] { return server.messages.size() == 1; }));
    EXPECT_EQ(server.Messages()[0], BytesOf("hi"));
}

// Deletes itself from its first message notification, then signals.
class SelfDeletingConnection : public PipeConnection {
public:
    struct Signal {
        std::mutex mutex;
        std::condition_variable changed;
        bool connected = false;
        bool deleted = false;
    };
    SelfDeletingConnection(const std::string& name, Signal& signal) : PipeConnection(name, true), signal(signal) {}
    ~SelfDeletingConnection() override { Shutdown(); }

protected:
    void OnConnected() override { Set(signal, signal.connected); }
    void OnDisconnected() override {}
    void OnMessage(ByteBuffer&) override {
        Signal& outside = signal;  // the object is gone after the next line
        delete this;
        Set(outside, outside.deleted);
    }

private:
    static void Set(Signal& s, bool& flag) {
        // Notified under the lock: the waiter may destroy the signal as soon
        // as it sees the flag.
        std::lock_guard lock(s.mutex);
        flag = true;
        s.changed.notify_all();
    }
    Signal& signal;
};

// The owner deletes the connection from its own message notification: the
// reading thread must leave without touching the freed channel (the sanitizer
// build sees any such use), and a later frame reaches nobody.
TEST_F(PipeConnectionTest, ConnectionDeletedInsideItsOwnNotificationIsNotUsedAfterwards) {
    SelfDeletingConnection::Signal signal;
    auto* server = new SelfDeletingConnection(kName, signal);
    server->ReadingChannel().Start();
    server->WritingChannel().Start();
    RawPeer peer;
    ASSERT_TRUE(peer.Connect(kName));
    std::unique_lock lock(signal.mutex);
    ASSERT_TRUE(signal.changed.wait_for(lock, 5s, [&] { return signal.connected; }));
    lock.unlock();
    peer.Send({1, 0, 'a', 1, 0, 'b'});
    lock.lock();
    ASSERT_TRUE(signal.changed.wait_for(lock, 5s, [&] { return signal.deleted; }));
    lock.unlock();
    // The deleted connection shut its sockets down: the peer sees the end.
    EXPECT_TRUE(peer.Receive(1).empty());
    std::this_thread::sleep_for(100ms);  // the detached thread has run out
}

// A peer that never reads: the socket fills, and each write gives up within
// the write time-out instead of blocking its thread; the link is then broken
// and later writes fail at once.
TEST_F(PipeConnectionTest, WriteToAPeerThatDoesNotReadGivesUpAndBreaksTheLink) {
    RecordingConnection server(kName, true);
    RawPeer peer;
    ConnectServer(server, peer);
    const Bytes block(60000, 5);
    auto writes = std::async(std::launch::async, [&] {
        int written = 0;
        while (server.WritingChannel().Write(block) && written < 10000)
            ++written;
        return written;
    });
    ASSERT_EQ(writes.wait_for(10s), std::future_status::ready) << "a write blocked";
    EXPECT_LT(writes.get(), 10000);
    EXPECT_TRUE(server.WaitFor([&] { return server.disconnected > 0; }));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(server.WritingChannel().Write(BytesOf("late")));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
}

// A peer that took one socket and never the other: the first write waits the
// write time-out once, then the link is broken and no write waits again.
TEST_F(PipeConnectionTest, PeerOnOneSocketOnlyCostsOneWaitThenWritesFailAtOnce) {
    RecordingConnection server(kName, true);
    RawPeer peer;
    ConnectFirstSocketOnly(server, peer);
    auto first = std::chrono::steady_clock::now();
    EXPECT_FALSE(server.WritingChannel().Write(BytesOf("one")));
    EXPECT_LT(std::chrono::steady_clock::now() - first, 2s);
    const auto second = std::chrono::steady_clock::now();
    EXPECT_FALSE(server.WritingChannel().Write(BytesOf("two")));
    EXPECT_LT(std::chrono::steady_clock::now() - second, 500ms);
}

}  // namespace

}  // namespace kv
