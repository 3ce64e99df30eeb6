#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ClientLinkTestSupport.h"
#include "FakeClientHost.h"
#include "libs/text/SystemErrorText.h"

namespace {

std::string ErrnoText(int error) {
    std::string text;
    FormatErrno(error, text);
    return text;
}

// A link whose handshake is done, driven message by message on this thread.
class ClientLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.link = &link;
        link.Connect();
        link.HandleMessage(Message(0, {0, 4}, 4));
        ASSERT_EQ(link.LinkState(), ClientLink::kReady);
    }
    void Handle(const Bytes& message) { link.HandleMessage(message); }

    FakeClientHost host;
    TestLink link{host, 0x1F2E};
};

TEST(ClientLinkNameTest, NameCarriesTheProcessIdInUpperCaseHex) {
    EXPECT_EQ(ClientLink::ConnectionName(0x1f2e), "KV2LauncherConnection_1F2E");
    EXPECT_EQ(ClientLink::ConnectionName(7), "KV2LauncherConnection_7");
}

TEST(ClientLinkStateTest, MessagesBeforeAConnectionAreIgnoredAndStateOnlyMovesForward) {
    FakeClientHost host;
    TestLink link(host, 1);
    link.HandleMessage(Message(0, {0, 4}, 4));
    EXPECT_EQ(link.LinkState(), ClientLink::kNotConnected);
    link.Connect();
    EXPECT_EQ(link.LinkState(), ClientLink::kHandshake);
    link.HandleMessage(Message(0, {0, 4}, 4));
    EXPECT_EQ(link.LinkState(), ClientLink::kReady);
    link.Connect();  // a late notification of the second pipe
    EXPECT_EQ(link.LinkState(), ClientLink::kReady);
}

TEST(ClientLinkStateTest, HandshakeFillsMissingFoldersAndResetsDefaultSettings) {
    FakeClientHost host;
    host.preferences["use_default_settings"] = "1";
    host.preferences["user_folder"] = "/mine";
    TestLink link(host, 1);
    link.Connect();
    link.HandleMessage(Message(0, {0, 4}, 3));
    EXPECT_EQ(host.preferences["use_default_settings"], "0");
    EXPECT_EQ(host.preferences["cache_folder"], host.DefaultCacheFolder());
    EXPECT_EQ(host.preferences["user_folder"], "/mine");
    EXPECT_EQ(link.HeaderValue(0), 3);
}

TEST(ClientLinkStateTest, VersionAboveFourIsFatalAndGetsNoReply) {
    FakeClientHost host;
    TestLink link(host, 1);
    link.Connect();
    link.HandleMessage(Message(0, {0, 5}, 4));
    EXPECT_EQ(host.Count("Fatal zel_bad_version 21"), 1);
    EXPECT_EQ(link.LinkState(), ClientLink::kHandshake);
}

struct ProgressCase {
    float value;
    int percent;         // -1: the message is ignored
    std::string window;  // the progress the launcher window gets
};

TEST_F(ClientLinkTest, ProgressTable) {
    const ProgressCase cases[] = {
        {24.5f, 24, "SetLauncherProgress 24500/100000"},
        {25.0f, 25, "SetLauncherProgress 25000/100000"},
        {std::numeric_limits<float>::quiet_NaN(), -1, ""},
        {std::numeric_limits<float>::infinity(), -1, ""},
        {-1.0f, 0, "SetLauncherProgress 0/100000"},
        {1e10f, 100, "SetLauncherProgress 100000/100000"},
    };
    for (const ProgressCase& c : cases) {
        SCOPED_TRACE(c.value);
        const int before = link.LoadingPercent();
        host.log.clear();
        Handle(Message(13, FloatBytes(c.value)));
        if (c.percent < 0) {
            EXPECT_EQ(link.LoadingPercent(), before);
            EXPECT_TRUE(host.Log().empty());
        } else {
            EXPECT_EQ(link.LoadingPercent(), c.percent);
            EXPECT_EQ(host.Log(), std::vector<std::string>{c.window});
        }
    }
}

TEST_F(ClientLinkTest, ConfirmPeriodProblemsAndFolderSizes) {
    Handle(Message(5));
    EXPECT_FALSE(link.ConfirmSeen());
    Handle(Message(4));
    EXPECT_TRUE(link.ConfirmPeriod());
    Handle(Message(5));
    EXPECT_FALSE(link.ConfirmPeriod());
    EXPECT_TRUE(link.ConfirmSeen());
    Handle(Message(24, {1}));
    Handle(Message(24, {0}));
    Handle(Message(24, {7}));
    EXPECT_EQ(link.ProblemsFlagOne(), 1);
    EXPECT_EQ(link.ProblemsOtherFlag(), 2);
    Handle(Message(21, {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 2}));
    EXPECT_EQ(link.CacheFolderBytes(), 256u);
    EXPECT_EQ(link.UserFolderBytes(), 2u);
    Handle(Message(21, {0, 0, 0, 9}));  // too short: kept as it was
    EXPECT_EQ(link.CacheFolderBytes(), 256u);
}

TEST_F(ClientLinkTest, WindowUpHidesTheLauncherWindow) {
    Handle(Message(3));
    EXPECT_TRUE(link.ClientWindowUp());
    EXPECT_EQ(host.Count("HideLauncherWindow"), 1);
}

TEST_F(ClientLinkTest, PositionIsStoredAndAnEmptyOneFallsBackToTheLegacyRecord) {
    Handle(Message(26, {0xFF, 0xF6, 0x00, 0x14, 0, 3, 'a', 'b', 'c'}));
    EXPECT_EQ(host.Count("SetDialogAnchor -10 20"), 1);
    EXPECT_EQ(host.clientPosition, (Bytes{'a', 'b', 'c'}));
    Handle(Message(26, {0, 1, 0, 1, 0, 0}));
    EXPECT_TRUE(host.clientPosition.empty());
    Handle(Message(26, {0, 1, 0, 1, 0, 5, 'x'}));  // shorter than it says: ignored
    EXPECT_TRUE(host.clientPosition.empty());
}

TEST_F(ClientLinkTest, LinksOpenOnlyWithAnHttpScheme) {
    host.config["termsurl"] = "file:///etc/passwd";
    host.config["privacyurl"] = "https://example.com/privacy";
    Handle(Message(29));
    Handle(Message(30));
    EXPECT_EQ(host.Log(), std::vector<std::string>{"OpenUrl https://example.com/privacy"});
}

TEST_F(ClientLinkTest, FileMoveMessagesAreRelayed) {
    Handle(Message(16));
    Handle(Message(17, Cat({Text("/a/x"), Text("/b/x")})));
    Handle(Message(18, Cat({{0, 2, 0, 0}, Text("/a/x"), Text("/b/x")})));
    Handle(Message(17, {'/', 'a'}));  // no NUL, no target: not a move
    Handle(Message(19));
    EXPECT_EQ(host.Log(), (std::vector<std::string>{"BeginFileMoves", "QueueFileMove /a/x -> /b/x",
                                                    "OnFileMoveResult 2 0 /a/x -> /b/x", "EndFileMoves"}));
}

TEST_F(ClientLinkTest, MoveErrorTextsSubstituteWithoutPrintf) {
    host.config["zel_cannot_move_file_to_file"] = "Cannot move %s to %s (%d%n 100%%)";
    Handle(Message(15, Cat({{0}, Text("disk full")})));
    Handle(Message(15, Cat({{1, 0, 2}, Text("/a"), Text("/b")})));
    Handle(Message(15, {9}));
    EXPECT_EQ(host.Log(), (std::vector<std::string>{
                              "ShowError Error: disk full",
                              "ShowError Cannot move /a to /b (%d%n 100%)\n\n" + ErrnoText(2),
                              "ShowError "}));
}

TEST_F(ClientLinkTest, LongMoveErrorIsCutOnACharacterBoundary) {
    std::string text;
    for (int i = 0; i < 600; ++i) text += "\xC3\xA9";
    Handle(Message(15, Cat({{0}, Text(text)})));
    const std::string shown = host.Log().at(0).substr(std::string("ShowError ").size());
    EXPECT_EQ(shown.size(), 1023u);  // "Error: " is 7 bytes, then whole characters
    EXPECT_EQ(shown.back(), '\xA9');
}

TEST_F(ClientLinkTest, OptionsAndQuitRequestsGoToTheUiThread) {
    Handle(Message(27));
    EXPECT_EQ(host.Count("ShowOptionsDialog"), 1);
    Handle(Message(32));  // no client runs: the launcher ends
    EXPECT_EQ(host.Count("ExitLauncher"), 1);
}

// Every prefix of every message must stay inside the message (run under the
// sanitizers to see a stray read).
TEST_F(ClientLinkTest, EveryPrefixOfEveryMessageIsSafe) {
    const Bytes full[] = {
        Message(2, Bytes(8, 1)), Message(3), Message(4), Message(5), Message(9, {1}), Message(12),
        Message(13, FloatBytes(50)), Message(15, Cat({{1, 0, 2}, Text("/a"), Text("/b")})),
        Message(15, Cat({{0}, Text("e")})), Message(16), Message(17, Cat({Text("s"), Text("t")})),
        Message(18, Cat({{0, 1, 0, 2}, Text("s"), Text("t")})), Message(19), Message(21, Bytes(16, 1)),
        Message(22, {0}), Message(24, {1}), Message(26, {0, 1, 0, 2, 0, 2, 9, 9}), Message(27), Message(29),
        Message(30), Message(32), Message(0, {0, 4}, 4), Message(40, {1, 2, 3})};
    for (const Bytes& message : full)
        for (std::size_t n = 1; n <= message.size(); ++n) Handle(Bytes(message.begin(), message.begin() + n));
    EXPECT_EQ(link.LinkState(), ClientLink::kReady);
}

}  // namespace
