/*
 * Unit tests of ClientLink, run on the test thread. A TestLink is connected by hand, and messages
 * built with Message() are fed to its protocol handler. Results are read back from the link's
 * facts, from the MemoryPositions record and from the rig's log of calls to its fake services.
 * ClientLinkStateTest starts unconnected so that state changes can be checked from the start.
 * ClientLinkTest finishes a handshake in SetUp, so each of its tests begins in Ready. Work that is
 * posted to the UI thread runs only when rig.ui runs pending calls, so a test can look both before
 * and after.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <thread>

#include "ClientLinkTestSupport.h"
#include "support/ClientTestRig.h"
#include "libs/text/SystemErrorText.h"

namespace kv {

namespace {

using enum MessageId;
using State = ClientLinkFacts::State;

// Gives FormatErrno's text for an error number, so an expected dialog text can contain it without
// depending on the platform's wording.
std::string ErrnoText(int error) {
    std::string text;
    FormatErrno(error, text);
    return text;
}

// A link and its process over the fakes of a rig.
struct LinkParts {
    explicit LinkParts(ClientTestRig& rig) : rig(rig) {}

    ClientTestRig& rig;
    // Declared before link because the link is built with a reference to it, and members are built
    // in declaration order.
    MemoryPositions positions;
    // The link first: the process reads what it knows of the client.
    TestLink link{rig.LinkServices(process, positions), 0x1F2E};
    // Built after link because it takes link.View().
    ClientProcess process{rig.ProcessServices(link.View())};
};

// A link driven message by message on this thread.
class ClientLinkStateTest : public ::testing::Test {
protected:
    ClientTestRig rig;
    LinkParts parts{rig};
    // These references bind after parts, which is declared first, so tests can name link and
    // positions directly.
    TestLink& link = parts.link;
    MemoryPositions& positions = parts.positions;
};

// A link whose handshake is done.
class ClientLinkTest : public ClientLinkStateTest {
protected:
    // Connects and then answers a protocol-4 handshake with version 4 in its body and header value
    // 4. If the state is not Ready, the ASSERT stops SetUp and the test body is skipped.
    void SetUp() override {
        link.Connect();
        link.Protocol().HandleMessage(Message(Handshake, {0, 4}, 4));
        ASSERT_EQ(link.View().Facts().state, State::Ready);
    }
    // Shorthand for feeding one whole message to the link, as the pipe would.
    void Handle(const Bytes& message) { link.Protocol().HandleMessage(message); }
};

// The id is written in upper-case hex without padding: 0x1f2e gives 1F2E, and 7 gives 7.
TEST(ClientLinkNameTest, NameCarriesTheProcessIdInUpperCaseHex) {
    EXPECT_EQ(ClientLink::ConnectionName(0x1f2e), "KV2LauncherConnection_1F2E");
    EXPECT_EQ(ClientLink::ConnectionName(7), "KV2LauncherConnection_7");
}

// A handshake that arrives before Connect is dropped. Connect moves the link to Handshake and the
// handshake moves it to Ready. A later Connect must not move it back.
TEST_F(ClientLinkStateTest, MessagesBeforeAConnectionAreIgnoredAndStateOnlyMovesForward) {
    link.Protocol().HandleMessage(Message(Handshake, {0, 4}, 4));
    EXPECT_EQ(link.View().Facts().state, State::NotConnected);
    link.Connect();
    EXPECT_EQ(link.View().Facts().state, State::Handshake);
    link.Protocol().HandleMessage(Message(Handshake, {0, 4}, 4));
    EXPECT_EQ(link.View().Facts().state, State::Ready);
    link.Connect();  // a late notification of the second pipe
    EXPECT_EQ(link.View().Facts().state, State::Ready);
}

// A handshake with header value 3 resets use_default_settings to 0. It gives the missing
// cache_folder the rig's default, leaves the set user_folder alone and records 3 as
// handshakeHeader.
TEST_F(ClientLinkStateTest, HandshakeFillsMissingFoldersAndResetsDefaultSettings) {
    rig.preferences.Set("use_default_settings", "1");
    rig.preferences.Set("user_folder", "/mine");
    link.Connect();
    link.Protocol().HandleMessage(Message(Handshake, {0, 4}, 3));
    EXPECT_EQ(rig.preferences.Get("use_default_settings"), "0");
    EXPECT_EQ(rig.preferences.Get("cache_folder"), ClientTestRig::kDefaultCacheFolder);
    EXPECT_EQ(rig.preferences.Get("user_folder"), "/mine");
    EXPECT_EQ(link.View().Facts().handshakeHeader, 3);
}

// Body {0, 5} carries version 5. Fatal 21 is raised exactly once, the state stays Handshake and no
// header value is kept.
TEST_F(ClientLinkStateTest, VersionAboveFourIsFatalAndGetsNoReply) {
    link.Connect();
    link.Protocol().HandleMessage(Message(Handshake, {0, 5}, 4));
    EXPECT_EQ(rig.log.Count("Fatal.Raise 21 0 zel_bad_version"), 1);
    EXPECT_EQ(link.View().Facts().state, State::Handshake);
    EXPECT_EQ(link.View().Facts().handshakeHeader, std::nullopt);  // known only once ready
}

// RequestQuit on another thread only posts work, so nothing is logged until the UI thread runs
// pending calls. Then, with no client started, the launcher exits.
TEST_F(ClientLinkStateTest, QuitBeforeStartEndsTheLauncherOnTheUiThread) {
    std::thread([&] { link.Quit().RequestQuit(); }).join();
    EXPECT_EQ(rig.log.Count("Exit.Exit"), 0);  // posted, not run elsewhere
    rig.ui.RunPending();
    EXPECT_EQ(rig.log.Entries(), std::vector<std::string>{"Exit.Exit"});
}

// The link is destroyed after posting a quit but before the UI thread runs. The posted call must
// then be dropped, leaving the log empty.
TEST(ClientLinkGoneTest, CallsPostedForALinkThatIsGoneAreDropped) {
    ClientTestRig rig;
    auto parts = std::make_unique<LinkParts>(rig);
    std::thread([&] { parts->link.Quit().RequestQuit(); }).join();
    parts.reset();
    rig.ui.RunPending();
    EXPECT_TRUE(rig.log.Entries().empty());
}

// One progress value and what the link should make of it.
struct ProgressCase {
    float value;
    int percent;         // -1: the message is ignored
    std::string window;  // the progress the launcher window gets
};

// 24.5 is truncated to 24 percent, while the window gets value times 1000 out of 100000, here
// 24500. -1 clamps to 0 and 1e10 clamps to 100, which is 100000. NaN and infinity are ignored.
TEST_F(ClientLinkTest, ProgressTable) {
    const ProgressCase cases[] = {
        {24.5f, 24, "Window.SetProgress 24500/100000"},    {25.0f, 25, "Window.SetProgress 25000/100000"},
        {std::numeric_limits<float>::quiet_NaN(), -1, ""}, {std::numeric_limits<float>::infinity(), -1, ""},
        {-1.0f, 0, "Window.SetProgress 0/100000"},         {1e10f, 100, "Window.SetProgress 100000/100000"},
    };
    for (const ProgressCase& c : cases) {
        SCOPED_TRACE(c.value);
        // Read on each pass, so an ignored case is checked against whatever the previous case
        // left.
        const int before = link.View().Facts().loadingPercent;
        // Cleared so that each case sees only its own log entries.
        rig.log.Clear();
        Handle(Message(Progress, FloatBytes(c.value)));
        if (c.percent < 0) {
            EXPECT_EQ(link.View().Facts().loadingPercent, before);
            EXPECT_TRUE(rig.log.Entries().empty());
        } else {
            EXPECT_EQ(link.View().Facts().loadingPercent, c.percent);
            EXPECT_EQ(rig.log.Entries(), std::vector<std::string>{c.window});
        }
    }
}

// A ConfirmEnds before any ConfirmBegins leaves confirmSeen false. A begin then end sets
// confirmPeriod and clears it again, marking confirmSeen. Problem byte 1 counts in
// problemsFlagOne, and 0 and 7 both count in problemsOther.
TEST_F(ClientLinkTest, ConfirmPeriodProblemsAndFolderSizes) {
    Handle(Message(ConfirmEnds));
    EXPECT_FALSE(link.View().Facts().confirmSeen);
    Handle(Message(ConfirmBegins));
    EXPECT_TRUE(link.View().Facts().confirmPeriod);
    Handle(Message(ConfirmEnds));
    EXPECT_FALSE(link.View().Facts().confirmPeriod);
    EXPECT_TRUE(link.View().Facts().confirmSeen);
    Handle(Message(Problem, {1}));
    Handle(Message(Problem, {0}));
    Handle(Message(Problem, {7}));
    EXPECT_EQ(link.View().Facts().problemsFlagOne, 1);
    EXPECT_EQ(link.View().Facts().problemsOther, 2);
    // Two big-endian 8-byte sizes, cache first: the 1 at index 6 makes 256, and the 2 at index 15
    // makes 2.
    Handle(Message(FolderSizes, {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 2}));
    EXPECT_EQ(link.Requests().CacheFolderBytes(), 256u);
    EXPECT_EQ(link.Requests().UserFolderBytes(), 2u);
    Handle(Message(FolderSizes, {0, 0, 0, 9}));  // too short: kept as it was
    EXPECT_EQ(link.Requests().CacheFolderBytes(), 256u);
}

TEST_F(ClientLinkTest, WindowUpHidesTheLauncherWindow) {
    Handle(Message(WindowUp));
    EXPECT_TRUE(link.View().Facts().clientWindowUp);
    EXPECT_EQ(rig.log.Count("Window.Show false"), 1);
}

TEST_F(ClientLinkTest, PositionIsStoredAndAnEmptyOneFallsBackToTheLegacyRecord) {
    // 0xFFF6 read as signed 16-bit is -10 and 0x0014 is 20, then a 16-bit length 3 and the record
    // "abc". The next message's length 0 clears the record.
    Handle(Message(Position, {0xFF, 0xF6, 0x00, 0x14, 0, 3, 'a', 'b', 'c'}));
    EXPECT_EQ(rig.log.Count("Dialogs.SetAnchor -10 20"), 1);
    EXPECT_EQ(positions.record, (Bytes{'a', 'b', 'c'}));
    Handle(Message(Position, {0, 1, 0, 1, 0, 0}));
    EXPECT_TRUE(positions.record.empty());
    Handle(Message(Position, {0, 1, 0, 1, 0, 5, 'x'}));  // shorter than it says: ignored
    EXPECT_TRUE(positions.record.empty());
}

// termsurl has a file scheme and is not opened. Only the https privacy URL reaches the browser.
TEST_F(ClientLinkTest, LinksOpenOnlyWithAnHttpScheme) {
    rig.config.Parse("termsurl=file:///etc/passwd\nprivacyurl=https://example.com/privacy\n");
    Handle(Message(OpenTerms));
    Handle(Message(OpenPrivacy));
    EXPECT_EQ(rig.log.Entries(), std::vector<std::string>{"Browser.Open https://example.com/privacy"});
}

// MoveQueued carries two NUL-ended paths. MoveResult puts two big-endian 16-bit numbers, 2 and 0,
// before its paths. The queued message with no NUL logs nothing.
TEST_F(ClientLinkTest, FileMoveMessagesAreRelayed) {
    Handle(Message(MovesBegin));
    Handle(Message(MoveQueued, Cat({Text("/a/x"), Text("/b/x")})));
    Handle(Message(MoveResult, Cat({{0, 2, 0, 0}, Text("/a/x"), Text("/b/x")})));
    Handle(Message(MoveQueued, {'/', 'a'}));  // no NUL, no target: not a move
    Handle(Message(MovesEnd));
    EXPECT_EQ(rig.log.Entries(), (std::vector<std::string>{"Moves.Begin", "Moves.Queued /a/x -> /b/x",
                                                           "Moves.Result 2 0 /a/x -> /b/x", "Moves.End"}));
}

// Kind 0 shows "Error: " and the text. Kind 1 reads error 2 as big-endian 16-bit, then two paths.
// Each %s in the configured text is replaced in order, %d and %n stay as written, and %% becomes
// %. A blank line and the errno text follow. The unknown kind 9 shows an empty error.
TEST_F(ClientLinkTest, MoveErrorTextsSubstituteWithoutPrintf) {
    rig.config.Parse("msg=zel_cannot_move_file_to_file=Cannot move %s to %s (%d%n 100%%)\n");
    Handle(Message(MoveError, Cat({{0}, Text("disk full")})));
    Handle(Message(MoveError, Cat({{1, 0, 2}, Text("/a"), Text("/b")})));
    Handle(Message(MoveError, {9}));
    EXPECT_EQ(rig.log.Entries(),
              (std::vector<std::string>{"Dialogs.ShowError Error: disk full",
                                        "Dialogs.ShowError Cannot move /a to /b (%d%n 100%)\n\n" + ErrnoText(2),
                                        "Dialogs.ShowError "}));
}

// 600 two-byte characters make 1200 bytes, too many for the dialog.
TEST_F(ClientLinkTest, LongMoveErrorIsCutOnACharacterBoundary) {
    std::string text;
    for (int i = 0; i < 600; ++i)
        text += "\xC3\xA9";
    Handle(Message(MoveError, Cat({{0}, Text(text)})));
    const std::string shown = rig.log.Entries().at(0).substr(std::string("Dialogs.ShowError ").size());
    // 1023 is 7 plus 1016, an even count, so the text ends on the second byte of a character
    // rather than inside one.
    EXPECT_EQ(shown.size(), 1023u);  // "Error: " is 7 bytes, then whole characters
    EXPECT_EQ(shown.back(), '\xA9');
}

// OpenOptions shows the options dialog. Quit, with no client running, exits the launcher.
TEST_F(ClientLinkTest, OptionsAndQuitRequestsGoToTheUiThread) {
    Handle(Message(OpenOptions));
    EXPECT_EQ(rig.log.Count("Dialogs.ShowOptions"), 1);
    Handle(Message(Quit));  // no client runs: the launcher ends
    EXPECT_EQ(rig.log.Count("Exit.Exit"), 1);
}

// Every prefix of every message must stay inside the message (run under the
// sanitizers to see a stray read).
TEST_F(ClientLinkTest, EveryPrefixOfEveryMessageIsSafe) {
    // One of each message the link reads, plus id 40, which is not one of its ids.
    const Bytes full[] = {Message(Ping, Bytes(8, 1)),
                          Message(WindowUp),
                          Message(ConfirmBegins),
                          Message(ConfirmEnds),
                          Message(Skipped, {1}),
                          Message(StopKillTimer),
                          Message(Progress, FloatBytes(50)),
                          Message(MoveError, Cat({{1, 0, 2}, Text("/a"), Text("/b")})),
                          Message(MoveError, Cat({{0}, Text("e")})),
                          Message(MovesBegin),
                          Message(MoveQueued, Cat({Text("s"), Text("t")})),
                          Message(MoveResult, Cat({{0, 1, 0, 2}, Text("s"), Text("t")})),
                          Message(MovesEnd),
                          Message(FolderSizes, Bytes(16, 1)),
                          Message(RestartKillTimer, {0}),
                          Message(Problem, {1}),
                          Message(Position, {0, 1, 0, 2, 0, 2, 9, 9}),
                          Message(OpenOptions),
                          Message(OpenTerms),
                          Message(OpenPrivacy),
                          Message(Quit),
                          Message(Handshake, {0, 4}, 4),
                          Message(40, {1, 2, 3})};
    // Each length from 1 byte up to the full message is handled, so each length check in the
    // handler is reached.
    for (const Bytes& message : full)
        for (size_t n = 1; n <= message.size(); ++n)
            Handle(Bytes(message.begin(), message.begin() + n));
    // Nothing fed here, including truncated handshakes and the full one, may move the link out of
    // Ready.
    EXPECT_EQ(link.View().Facts().state, State::Ready);
}

}  // namespace

}  // namespace kv
