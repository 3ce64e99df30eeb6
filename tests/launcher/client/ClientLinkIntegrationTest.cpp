#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <thread>

#include "ClientLinkTestSupport.h"
#include "support/ClientTestRig.h"
#include "UiConfigFile.h"
#include "launcher/client/ClientMessages.h"
#include "launcher/client/ClientPositionSettings.h"
#include "libs/platform/CurrentProcess.h"
#include "libs/platform/PipeSocket.h"
#include "support/ChildExit.h"
#include "support/TempDir.h"
#include "support/CaseName.h"

namespace kv {

namespace {

using namespace std::chrono_literals;
using enum MessageId;
using State = ClientLinkFacts::State;
constexpr uint64_t kPid = 0x5EED;
const std::array<std::string, 4> kMenuTexts = {"Options", "Quit", "Terms and Conditions", "Privacy Policy"};

// The client's ends of the two sockets, speaking raw frames.
class Peer {
public:
    ~Peer() { Hangup(); }
    bool Connect(uint64_t launcherPid = kPid) {
        const std::string name = ClientLink::ConnectionName(launcherPid);
        toLauncher = PipeSocket::Connect(PipeChannel::PipePath(name, true));
        fromLauncher = PipeSocket::Connect(PipeChannel::PipePath(name, false));
        return toLauncher >= 0 && fromLauncher >= 0;
    }
    void Hangup() {
        if (toLauncher >= 0)
            close(toLauncher);
        if (fromLauncher >= 0)
            close(fromLauncher);
        toLauncher = fromLauncher = -1;
    }
    void Send(const Bytes& message) const {
        Bytes frame{static_cast<uint8_t>(message.size()), static_cast<uint8_t>(message.size() >> 8)};
        frame.insert(frame.end(), message.begin(), message.end());
        ASSERT_TRUE(PipeSocket::WriteExact(toLauncher, frame.data(), frame.size()));
    }
    // The next frame's payload; nullopt when none comes in time or the launcher hung up.
    std::optional<Bytes> Receive(std::chrono::milliseconds limit = 5s) const {
        uint8_t header[2];
        if (!ReadWithin(header, 2, limit))
            return std::nullopt;
        Bytes payload(header[0] | header[1] << 8);
        if (!payload.empty() && !ReadWithin(payload.data(), payload.size(), limit))
            return std::nullopt;
        return payload;
    }
    // End of stream, or a reset when the launcher dropped a peer it had not taken yet.
    bool HungUp() const {
        uint8_t byte;
        return Readable() && read(fromLauncher, &byte, 1) <= 0;
    }
    bool Readable() const {
        pollfd p{fromLauncher, POLLIN, 0};
        return poll(&p, 1, 0) == 1;
    }

private:
    bool ReadWithin(uint8_t* at, size_t n, std::chrono::milliseconds limit) const {
        while (n > 0) {
            pollfd p{fromLauncher, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(limit.count())) != 1)
                return false;
            const ssize_t got = read(fromLauncher, at, n);
            if (got <= 0)
                return false;
            at += got;
            n -= static_cast<size_t>(got);
        }
        return true;
    }

    int toLauncher = -1;
    int fromLauncher = -1;
};

// A started link and its process over the fakes; the window record is kept
// in a configuration file of the UI library.
class ClientLinkIntegrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);
        rig.config.Parse("title=Kelvane\nzel_branch=main\n");
        link.Start();
        ASSERT_TRUE(peer.Connect());
        ASSERT_TRUE(rig.ui.RunUntil([&] { return link.View().Facts().state == State::Handshake; }));
    }
    void TearDown() override {
        // The pipe threads go first: their end reaches the process, which is
        // destroyed before the link.
        link.Stop();
        process.FinishForExit(0ms);
        rig.ui.RunPending();
    }
    // Handshake, reply and title, as a protocol-4 client.
    void Ready() {
        peer.Send(Message(Handshake, {0, 4}, 4));
        ASSERT_TRUE(rig.ui.RunUntil([&] { return link.View().Facts().state == State::Ready; }));
        ASSERT_TRUE(Receive());
        ASSERT_TRUE(Receive());
    }
    // The launcher's next frame, running its UI calls while waiting for it.
    std::optional<Bytes> Receive(std::chrono::milliseconds limit = 5s) {
        rig.ui.RunUntil([&] { return peer.Readable(); }, limit);
        return peer.Receive(limit);
    }
    bool HungUp() {
        rig.ui.RunUntil([&] { return peer.Readable(); });
        return peer.HungUp();
    }
    void RunClient() { ASSERT_EQ(process.Launch("/bin/sleep", {"30"}, "\"/bin/sleep\" 30"), 0); }
    ClientMessages::HandshakeFields ExpectedFields(Bytes record) {
        ClientMessages::HandshakeFields fields;
        fields.cacheFolder = ClientTestRig::kDefaultCacheFolder;
        fields.userFolder = ClientTestRig::kDefaultUserFolder;
        fields.title = "Kelvane [ZEL: main]";
        fields.positionRecord = std::move(record);
        return fields;
    }

    TempDir dir;
    UiConfigFile uiConfig{dir / "config.ini"};
    ClientTestRig rig;
    ClientPositionSettings positions;
    // The link first: the process reads what it knows of the client.
    ClientLink link{rig.LinkServices(process, positions), kPid};
    ClientProcess process{rig.ProcessServices(link.View())};
    Peer peer;
};

struct HandshakeCase {
    const char* name;
    Bytes handshake;
    int protocol;
    uint16_t headerValue;
    Bytes stored;
};

class HandshakeTest : public ClientLinkIntegrationTest, public ::testing::WithParamInterface<HandshakeCase> {};

TEST_P(HandshakeTest, ReplyThenTitle) {
    const HandshakeCase& c = GetParam();
    positions.Store(c.stored);
    peer.Send(c.handshake);
    const auto reply = Receive();
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, Of(ClientMessages::HandshakeReply(ExpectedFields(c.stored), c.headerValue, c.protocol)));
    const auto title = Receive();
    ASSERT_TRUE(title);
    EXPECT_EQ(*title, Of(ClientMessages::Title("Kelvane", kMenuTexts, c.protocol)));
    EXPECT_EQ(link.ProtocolVersion(), c.protocol);
    EXPECT_EQ(link.View().Facts().handshakeHeader, c.headerValue);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, HandshakeTest,
    ::testing::Values(HandshakeCase{"OldFraming", {0}, 1, 0, {1, 2}},
                      HandshakeCase{"OldFramingThreeBytes", {0, 0, 4}, 1, 0, {}},
                      HandshakeCase{"Version2", Message(Handshake, {0, 2}, 2), 4, 2, {1, 2}},
                      HandshakeCase{"Version3WithRecord", Message(Handshake, {0, 3}, 3), 4, 3, {1, 2}},
                      HandshakeCase{"Version4WithRecord", Message(Handshake, {0, 4}, 4), 4, 4, {1, 2}},
                      HandshakeCase{"Version4WithoutRecord", Message(Handshake, {0, 4}, 4), 4, 4, {}},
                      HandshakeCase{"NoVersion", Message(Handshake, {}, 4), 4, 4, {9}}),
    CaseName());

TEST_F(ClientLinkIntegrationTest, OldFramingReplyBytes) {
    rig.preferences.Set("cache_folder", "C");
    rig.preferences.Set("user_folder", "U");
    peer.Send({0});
    EXPECT_EQ(Receive(), (Bytes{1, 0, 0, 0, 0, 0, 0, 0, 0, 'C', 0, 'U', 0, 0, 4}));
}

TEST_F(ClientLinkIntegrationTest, LegacySettingsMakeTheRecordWhenNoneIsStored) {
    const char* names[] = {"flags", "max_x", "max_y", "normal_l", "normal_t", "normal_r", "normal_b"};
    for (int i = 0; i < 7; ++i)
        wxConfigBase::Get()->Write(wxString("/Persistent_Options/Launcher/frame/") + names[i], static_cast<long>(i));
    peer.Send(Message(Handshake, {0, 4}, 4));
    EXPECT_EQ(Receive(), Of(ClientMessages::HandshakeReply(
                             ExpectedFields(ClientMessages::LegacyPositionRecord(0, 1, 2, 3, 4, 5, 6)), 4, 4)));
}

TEST_F(ClientLinkIntegrationTest, VersionFiveGetsNoReply) {
    peer.Send(Message(Handshake, {0, 5}, 4));
    ASSERT_TRUE(rig.Logged("Fatal.Raise 21 0 zel_bad_version"));
    EXPECT_FALSE(Receive(300ms));
}

TEST_F(ClientLinkIntegrationTest, FirstMessageOtherThanHandshakeClosesTheConnection) {
    peer.Send(Message(Progress, FloatBytes(5)));
    EXPECT_TRUE(HungUp());
    EXPECT_EQ(link.View().Facts().state, State::Handshake);
}

TEST_F(ClientLinkIntegrationTest, WindowUpHidesBeforeAnsweringOne) {
    Ready();
    peer.Send(Message(WindowUp));
    ASSERT_TRUE(rig.Logged("Window.Show false"));
    EXPECT_EQ(Receive(), (Bytes{0, 31, 0, 1, 1}));
}

TEST_F(ClientLinkIntegrationTest, QuitWithinASecondOfCloseWaitsThenStartsTheKillTimer) {
    RunClient();
    Ready();
    rig.clock.StopAt(10000);  // a still clock: the kill timer never counts a tick here
    link.Quit().RequestQuit();
    EXPECT_EQ(Receive(), (Bytes{0, 11, 0, 1}));
    process.StopKillTimer();
    rig.clock.StopAt(11000);
    link.Quit().RequestQuit();
    EXPECT_FALSE(process.KillTimerRunning());
    rig.clock.StopAt(11001);
    link.Quit().RequestQuit();
    EXPECT_TRUE(process.KillTimerRunning());
    EXPECT_FALSE(Receive(100ms));  // CloseClient went once
}

TEST_F(ClientLinkIntegrationTest, QuitWithThePipeGoneStartsTheKillTimerAtOnce) {
    RunClient();
    Ready();
    rig.clock.StopAt(10000);
    link.Quit().RequestQuit();
    ASSERT_TRUE(Receive());
    peer.Hangup();
    ASSERT_TRUE(rig.ui.RunUntil([&] { return !link.BothHoldHandles(); }));
    process.StopKillTimer();
    link.Quit().RequestQuit();
    EXPECT_TRUE(process.KillTimerRunning());
}

TEST_F(ClientLinkIntegrationTest, QuitWaitsForRunningFileMoves) {
    RunClient();
    Ready();
    rig.fileMoves.running = true;
    link.Quit().RequestQuit();
    EXPECT_FALSE(link.View().Facts().closeRequested);
    rig.fileMoves.running = false;
    link.Quit().RequestQuit();
    EXPECT_EQ(Receive(), (Bytes{0, 11, 0, 1}));
}

TEST_F(ClientLinkIntegrationTest, ConfirmPeriodAsksUnlessConfirmQuitIsZero) {
    RunClient();
    Ready();
    peer.Send(Message(ConfirmBegins));
    ASSERT_TRUE(rig.ui.RunUntil([&] { return link.View().Facts().confirmPeriod; }));
    link.Quit().RequestQuit();  // "confirm_quit" absent counts as 1
    EXPECT_EQ(rig.log.Count("Dialogs.ShowConfirmQuit"), 1);
    EXPECT_FALSE(link.View().Facts().closeRequested);
    rig.preferences.Set("confirm_quit", "0");
    link.Quit().RequestQuit();
    EXPECT_EQ(Receive(), (Bytes{0, 11, 0, 1}));
}

TEST_F(ClientLinkIntegrationTest, ProblemsBeforeAnyConfirmPeriodShowThePromptThenClose) {
    RunClient();
    Ready();
    peer.Send(Message(Problem, {1}));
    ASSERT_TRUE(rig.ui.RunUntil([&] { return link.View().Facts().ProblemCount() == 1; }));
    link.Quit().RequestQuit();
    EXPECT_EQ(rig.log.Count("Dialogs.ShowGraphicsPrompt false"), 1);
    EXPECT_EQ(Receive(), (Bytes{0, 11, 0, 1}));
}

TEST_F(ClientLinkIntegrationTest, CloseRequestedBeforeTheHandshakeIsSentAfterTheReply) {
    RunClient();
    EXPECT_FALSE(link.Quit().RequestClientClose());
    EXPECT_FALSE(process.KillTimerRunning());
    rig.clock.StopAt(500);
    peer.Send(Message(Handshake, {0, 4}, 4));
    ASSERT_TRUE(Receive());
    EXPECT_EQ(Receive(), (Bytes{0, 11, 0, 1}));  // in place of the title
    EXPECT_TRUE(process.KillTimerRunning());
}

// The session ends before the client is ready: the launcher ends at once,
// and its end, waiting for the client with the link open, answers the late
// handshake with the close in place of the title. Requests that would open a
// window are no longer answered then; the window record is still stored.
TEST_F(ClientLinkIntegrationTest, SessionEndBeforeTheHandshakeIsPassedOnAtTheEnd) {
    RunClient();
    link.Quit().EndSession();
    EXPECT_EQ(rig.log.Entries(), std::vector<std::string>{"Exit.Exit"});
    EXPECT_TRUE(link.View().Facts().closeRequested);
    // The main loop has ended: only the end serves the link now.
    const auto serveUntilReadable = [&] {
        for (int i = 0; i < 500 && !peer.Readable(); ++i) {
            link.ServeAtEnd();
            std::this_thread::sleep_for(10ms);
        }
    };
    peer.Send(Message(Handshake, {0, 4}, 4));
    serveUntilReadable();
    ASSERT_TRUE(peer.Receive());
    serveUntilReadable();
    EXPECT_EQ(peer.Receive(), (Bytes{0, 11, 0, 1}));
    EXPECT_TRUE(process.KillTimerRunning());
    process.StopKillTimer();

    rig.log.Clear();
    peer.Send(Message(OpenOptions));
    peer.Send(Message(Quit));
    peer.Send(Message(MovesBegin));
    peer.Send(Message(Position, {0, 1, 0, 2, 0, 3, 'e', 'n', 'd'}));
    for (int i = 0; i < 500 && positions.Load() != Bytes{'e', 'n', 'd'}; ++i) {
        link.ServeAtEnd();
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(positions.Load(), (Bytes{'e', 'n', 'd'}));
    EXPECT_EQ(rig.log.Entries(), std::vector<std::string>{"Dialogs.SetAnchor 1 2"});
}

// With the client ready, the session's end tells it to close once, and ends
// the launcher, however often it comes.
TEST_F(ClientLinkIntegrationTest, SessionEndTellsAReadyClientOnce) {
    RunClient();
    Ready();
    link.Quit().EndSession();
    EXPECT_EQ(Receive(), (Bytes{0, 11, 0, 1}));
    link.Quit().EndSession();
    EXPECT_FALSE(Receive(100ms));
    EXPECT_EQ(rig.log.Count("Exit.Exit"), 2);
}

TEST_F(ClientLinkIntegrationTest, QuitWithoutAWritableLinkClosesTheLauncherWindow) {
    RunClient();
    link.Quit().RequestQuit();  // still in the handshake: CloseClient cannot go
    EXPECT_EQ(rig.log.Count("Window.Close"), 1);
}

// A client floods progress reports while the UI thread is busy: the waiting
// reports collapse into the latest, so the UI queue stays short and the window
// is asked to draw a handful of times, ending at the last value.
TEST_F(ClientLinkIntegrationTest, ProgressFloodCollapsesToTheLatestReport) {
    Ready();
    rig.log.Clear();
    constexpr int kReports = 50000;
    std::thread client([&] {
        for (int i = 0; i < kReports; ++i)
            peer.Send(Message(Progress, FloatBytes(i % 2 == 0 ? 10.0f : 90.0f)));
        peer.Send(Message(Progress, FloatBytes(42.0f)));
    });
    client.join();  // the launcher read everything without the UI thread's help
    EXPECT_LE(rig.ui.Pending(), 2u);
    ASSERT_TRUE(rig.Logged("Window.SetProgress 42000/100000"));
    rig.ui.RunPending();
    const std::vector<std::string> entries = rig.log.Entries();
    EXPECT_LT(entries.size(), static_cast<size_t>(kReports / 10)) << "one drawing asked per report";
    EXPECT_EQ(entries.back(), "Window.SetProgress 42000/100000");
    EXPECT_EQ(link.View().Facts().loadingPercent, 42);
}

// A flood of other messages is held at the bound: the reading thread waits
// for the UI thread instead of queueing without end, and every message is
// still handled, in order.
TEST_F(ClientLinkIntegrationTest, MessageFloodWaitsAtTheBoundAndLosesNothing) {
    Ready();
    constexpr int kProblems = 3 * static_cast<int>(ClientInbox::kMaxWaiting);
    std::atomic<bool> sent{false};
    std::thread client([&] {
        for (int i = 0; i < kProblems; ++i)
            peer.Send(Message(Problem, {1}));
        sent = true;
    });
    std::this_thread::sleep_for(300ms);
    EXPECT_LE(rig.ui.Pending(), 2u);
    ASSERT_TRUE(rig.ui.RunUntil([&] { return sent && link.View().Facts().ProblemCount() == kProblems; }));
    client.join();
}

}  // namespace

}  // namespace kv

namespace kv {

namespace {

// The socket files a launcher listens at until its client connects, and the
// lock file beside them that it holds while it lives.
std::vector<std::string> ConnectionFiles(uint64_t launcherPid) {
    std::vector<std::string> files = ClientLink::SocketPaths(launcherPid);
    files.push_back(PipeSocket::RuntimeFolder() + "/" + ClientLink::ConnectionName(launcherPid) + ".lock");
    return files;
}

bool AllExist(const std::vector<std::string>& paths) {
    return std::all_of(paths.begin(), paths.end(),
                       [](const std::string& path) { return access(path.c_str(), F_OK) == 0; });
}

bool NoneExists(const std::vector<std::string>& paths) {
    return std::none_of(paths.begin(), paths.end(),
                        [](const std::string& path) { return access(path.c_str(), F_OK) == 0; });
}

// A second launcher's tidying at its start, in a process of its own that
// spells the runtime folder as given and, with ownNetwork, runs in a network
// namespace of its own: the number of socket files it removed, or
// kNoNamespace when no namespace could be made here.
constexpr int kNoNamespace = 200;
int RemovedByAnotherLauncher(const std::string& runtimeFolder, bool ownNetwork) {
    return ExitStatusInChild([&] {
        setenv("XDG_RUNTIME_DIR", runtimeFolder.c_str(), 1);
        if (ownNetwork && unshare(CLONE_NEWNET) != 0)
            return kNoNamespace;
        return static_cast<int>(ClientLink::RemoveLeftoverSockets());
    });
}

// A running launcher's link, named after this process, its client not yet
// connected: the second launcher runs meanwhile.
class LiveLauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);
        link.Start();
        ASSERT_TRUE(AllExist(ConnectionFiles(CurrentProcessId())));
    }
    void TearDown() override {
        link.Stop();
        process.FinishForExit(0ms);
        rig.ui.RunPending();
    }
    // The sockets are all there, and the client that comes now is served.
    void ExpectTheClientIsServed() {
        EXPECT_TRUE(AllExist(ClientLink::SocketPaths(CurrentProcessId())));
        Peer peer;
        ASSERT_TRUE(peer.Connect(CurrentProcessId())) << "the client finds no socket";
        peer.Send(Message(Handshake, {0, 4}, 4));
        EXPECT_TRUE(rig.ui.RunUntil([&] { return link.View().Facts().state == State::Ready; }));
    }

    TempDir dir;
    ClientTestRig rig;
    MemoryPositions positions;
    ClientLink link{rig.LinkServices(process, positions), CurrentProcessId()};
    ClientProcess process{rig.ProcessServices(link.View())};
};

TEST_F(LiveLauncherTest, SecondLauncherKeepsItsSocketsHoweverItSpellsTheFolder) {
    TempDir other;
    const std::string linked = other / "runtime";
    ASSERT_EQ(symlink(dir.Path().c_str(), linked.c_str()), 0);
    const struct {
        const char* name;
        std::string runtimeFolder;
    } cases[] = {
        {"the same spelling", dir.Path()},
        {"a trailing slash", dir.Path() + "/"},
        {"a doubled slash", "/" + dir.Path()},
        {"a link to the folder", linked},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RemovedByAnotherLauncher(c.runtimeFolder, false), 0);
        EXPECT_TRUE(AllExist(ConnectionFiles(CurrentProcessId())));
    }
    ExpectTheClientIsServed();
}

// The system's table of sockets lists only those of the reader's own network
// namespace; a sandboxed start reads an empty one.
TEST_F(LiveLauncherTest, SecondLauncherInAnotherNetworkNamespaceKeepsItsSockets) {
    const int removed = RemovedByAnotherLauncher(dir.Path(), true);
    if (removed == kNoNamespace)
        GTEST_SKIP() << "no network namespace can be made here (needs root or CAP_SYS_ADMIN)";
    EXPECT_EQ(removed, 0);
    ExpectTheClientIsServed();
}

// One launcher's link and the parts around it, named after a process id.
struct LinkOfId : RiggedClientLink {
    using RiggedClientLink::RiggedClientLink;
    // A client told the number id on its command line makes its handshake:
    // whether this launcher serves it.
    bool Serves(uint64_t id) {
        Peer peer;
        if (!peer.Connect(id))
            return false;
        peer.Send(Message(Handshake, {0, 4}, 4));
        return rig.ui.RunUntil([&] { return link.View().Facts().state == State::Ready; }, 2s);
    }
};

// Two launchers of one process id (each in a process namespace of its own)
// share the runtime folder: the second never takes the first one's sockets;
// it listens under names of its own, which its client is told, and each
// client is served by its own launcher.
TEST(ClientLinkSocketsTest, ASecondLauncherOfTheSameIdListensUnderOtherNames) {
    TempDir dir;
    setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);
    constexpr uint64_t kSharedId = 2;
    LinkOfId first(kSharedId);
    ASSERT_EQ(first.link.Listen(), 0);
    EXPECT_EQ(first.link.Id(), kSharedId);
    first.link.Start();
    LinkOfId second(kSharedId);
    ASSERT_EQ(second.link.Listen(), 0);
    EXPECT_EQ(second.link.Id(), kSharedId + (uint64_t{1} << 32));
    second.link.Start();
    EXPECT_TRUE(AllExist(ConnectionFiles(kSharedId)));
    EXPECT_TRUE(AllExist(ConnectionFiles(second.link.Id())));
    EXPECT_EQ(second.link.OwnServerFiles(), PipeConnection::ServerFiles(ClientLink::ConnectionName(second.link.Id())));

    EXPECT_TRUE(second.Serves(second.link.Id()));
    EXPECT_EQ(first.link.View().Facts().state, State::NotConnected)
        << "the first launcher answered the second's client";
    EXPECT_TRUE(first.Serves(kSharedId));
}

// A server connection that listens and does nothing else: a launcher's link
// before its client comes.
class ListeningLauncher : public PipeConnection {
public:
    explicit ListeningLauncher(uint64_t pid) : PipeConnection(ClientLink::ConnectionName(pid), true) {}
    ~ListeningLauncher() override { Shutdown(); }

protected:
    void OnConnected() override {}
    void OnDisconnected() override {}
    void OnMessage(ByteBuffer&) override {}
};

// Killed launchers leave their socket files and lock file; a start removes
// those whose launcher is gone, whoever has its process id now, and no other.
TEST(ClientLinkSocketsTest, LeftoversOfKilledLaunchersAreRemoved) {
    TempDir dir;
    setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);
    const std::string folder = PipeSocket::RuntimeFolder();
    ASSERT_FALSE(folder.empty());
    // A launcher killed while it waited for its client.
    const pid_t killed = fork();
    if (killed == 0) {
        auto* launcher = new ListeningLauncher(CurrentProcessId());
        launcher->ReadingChannel().Start();
        launcher->WritingChannel().Start();
        raise(SIGKILL);
    }
    ASSERT_GT(killed, 0);
    ASSERT_EQ(waitpid(killed, nullptr, 0), killed);
    const std::vector<std::string> killedFiles = ConnectionFiles(static_cast<uint64_t>(killed));
    ASSERT_TRUE(AllExist(killedFiles));
    // One killed long ago, its process id now another program's (the test's parent).
    const uint64_t reused = static_cast<uint64_t>(getppid());
    const auto leaveStale = [](const std::string& path) {
        const int listener = PipeSocket::Listen(path);
        ASSERT_GE(listener, 0) << path;
        PipeSocket::Close(listener);  // killed: the file stays
    };
    for (const std::string& path : ClientLink::SocketPaths(reused))
        leaveStale(path);
    const std::string own = ClientLink::SocketPaths(CurrentProcessId())[0];
    leaveStale(own);
    const std::string others = folder + "/SomeoneElse_1_i";
    leaveStale(others);

    EXPECT_EQ(ClientLink::RemoveLeftoverSockets(), 4u);

    EXPECT_TRUE(NoneExists(killedFiles));
    EXPECT_TRUE(NoneExists(ConnectionFiles(reused)));
    EXPECT_THAT(PipeSocket::SocketNames(folder),
                ::testing::UnorderedElementsAre(own.substr(folder.size() + 1), others.substr(folder.size() + 1)));
    for (const std::string& path : {own, others})
        PipeSocket::RemoveFile(path);
}

}  // namespace

}  // namespace kv
