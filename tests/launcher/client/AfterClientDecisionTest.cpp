/*
 * Checks what the launcher does once the client ends, and three console helpers of the client
 * process. Each decision case starts from `Served`, a link past its handshake with a loading
 * percent, and changes one copy of it before `Decide` runs on it as one parameterized test. The
 * console tests pin the buffer sizes tried, the message framing and the quoted command line.
 */
#include <gtest/gtest.h>

#include "launcher/client/AfterClientDecision.h"
#include "launcher/client/ClientProcess.h"
#include "support/CaseName.h"

namespace kv {

namespace {

using Outcome = AfterClientDecision::Outcome;
using Facts = AfterClientDecision::Facts;
using State = ClientLinkFacts::State;

// Only the link's state and percent are set; every other fact keeps `Facts`' default, so each case
// differs from this base by what its lambda changes.
Facts Served(int percent) {
    Facts f;
    f.link.state = State::Ready;
    f.link.loadingPercent = percent;
    return f;
}

struct DecisionCase {
    const char* name;
    Facts facts;
    Outcome expected;
};

// `f` is taken by value, so each case changes its own copy and never the base.
Facts With(Facts f, void (*change)(Facts&)) {
    change(f);
    return f;
}

// The percent threshold is inclusive: 25 ends the launcher, 24 asks about graphics. Problem flags
// lead to the graphics prompt unless `confirmSeen` is set. A close request, a Steam start or a
// link not yet Ready ends the launcher even at 0 percent. Console and persistence keep it open
// only together.
const DecisionCase kCases[] = {
    {"NormalEnd", Served(100), Outcome::ExitLauncher},
    {"ExactlyQuarter", Served(25), Outcome::ExitLauncher},
    {"BelowQuarter", Served(24), Outcome::GraphicsPrompt},
    {"NoProgressAfterHandshake", Served(0), Outcome::GraphicsPrompt},
    {"ProblemsWithoutConfirm", With(Served(100), [](Facts& f) { f.link.problemsFlagOne = 1; }),
     Outcome::GraphicsPrompt},
    {"OtherProblemsWithoutConfirm", With(Served(100), [](Facts& f) { f.link.problemsOther = 1; }),
     Outcome::GraphicsPrompt},
    {"ProblemsAfterConfirmSeen",
     With(Served(100),
          [](Facts& f) {
              f.link.problemsFlagOne = 1;
              f.link.confirmSeen = true;
          }),
     Outcome::ExitLauncher},
    {"CloseRequested", With(Served(0), [](Facts& f) { f.link.closeRequested = true; }), Outcome::ExitLauncher},
    {"Steam", With(Served(0), [](Facts& f) { f.startedBySteam = true; }), Outcome::ExitLauncher},
    {"BeforeHandshake", With(Served(0), [](Facts& f) { f.link.state = State::Handshake; }), Outcome::ExitLauncher},
    {"NeverConnected", With(Served(0), [](Facts& f) { f.link.state = State::NotConnected; }), Outcome::ExitLauncher},
    {"BeforeHandshakeWithPersistentConsole",
     With(Served(0),
          [](Facts& f) {
              f.link.state = State::Handshake;
              f.consoleFlag = true;
              f.consolePersistence = 1;
          }),
     Outcome::KeepOpenForConsole},
    {"PersistenceWithoutConsole", With(Served(100), [](Facts& f) { f.consolePersistence = 1; }), Outcome::ExitLauncher},
    {"ConsoleWithoutPersistence", With(Served(100), [](Facts& f) { f.consoleFlag = true; }), Outcome::ExitLauncher},
    {"ConsoleAndProblemsUnderSteam",
     With(Served(100),
          [](Facts& f) {
              f.consoleFlag = true;
              f.link.problemsOther = 1;  // the two kinds add up
              f.link.problemsFlagOne = 1;
              f.startedBySteam = true;
          }),
     Outcome::KeepOpenWithGraphicsText},
};

class AfterClientDecisionTest : public ::testing::TestWithParam<DecisionCase> {};

TEST_P(AfterClientDecisionTest, Decides) {
    EXPECT_EQ(AfterClientDecision::Decide(GetParam().facts), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, AfterClientDecisionTest, ::testing::ValuesIn(kCases),
                         CaseName());

// For 120 by 9001, the 31 tries keep width 160. They start at 32766, then step down by 1024 from
// 31744 to 2048. A request of 200 by 32767 yields no tries.
TEST(ConsoleTest, BufferSizeTries) {
    using Tries = std::vector<std::pair<int, int>>;
    EXPECT_EQ(ClientProcess::ConsoleBufferTries(200, 32767), Tries{});
    const Tries tries = ClientProcess::ConsoleBufferTries(120, 9001);
    ASSERT_EQ(tries.size(), 31u);
    EXPECT_EQ(tries.front(), std::make_pair(160, 32766));
    EXPECT_EQ(tries[1], std::make_pair(160, 31744));
    EXPECT_EQ(tries[2], std::make_pair(160, 30720));
    EXPECT_EQ(tries.back(), std::make_pair(160, 2048));
}

TEST(ConsoleTest, MessageLinesAreColouredOnlyOnATerminal) {
    EXPECT_EQ(ClientProcess::ConsoleMessageText("abc", false), "---\nabc\n");
    // The green and reset escapes wrap the framed text only when the terminal flag is true.
    EXPECT_EQ(ClientProcess::ConsoleMessageText("abc", true), "\033[1;32m---\nabc\n\033[0m");
}

TEST(ConsoleTest, CommandLineQuotesTheExecutable) {
    EXPECT_EQ(ClientProcess::CommandLine("/opt/k/client", "\"a\" \"b\" launcher 1F"),
              "\"/opt/k/client\" \"a\" \"b\" launcher 1F");
}

}  // namespace

}  // namespace kv
