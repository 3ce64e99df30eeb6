// The client asks for the options dialog before the graphics check has its
// answer: a launch that met a fatal error before its check (an unusable
// configuration address) and whose graphics probe is slow, held by the test
// as a driver slow on its first start would hold it. The launcher keeps
// answering meanwhile: its fatal box and a session's end are handled at once,
// without waiting for the probe, and the dialog opens once the probe answers.
#include "SessionGame.h"

#include "libs/platform/ChildProcess.h"
#include "support/HeldGlProbe.h"

#include <signal.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kv {

namespace {

const std::string kStandinClient = std::string(KV_BUILD_DIR) + "/tools/standin-client/standin-client";

std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// What happens while the dialog waits for the check.
enum class Meanwhile {
    FatalBoxAnswered,  // the player answers the fatal error's box
    SessionEnds,       // the player's session ends (SIGTERM)
    ProbeAnswers,      // the slow driver answers at last
};

const char* MeanwhileName(Meanwhile meanwhile) {
    switch (meanwhile) {
    case Meanwhile::FatalBoxAnswered: return "the fatal box is answered";
    case Meanwhile::SessionEnds: return "the session ends";
    case Meanwhile::ProbeAnswers: return "the probe answers";
    }
    return "?";
}

// A launch that met fatal error 3 before its graphics check, with the held
// probe, and a client connected to it (as a client of an earlier start, say)
// that reports its window record and then asks for the options dialog.
class HeldCheckLaunch {
public:
    HeldCheckLaunch() : probe(session.game.Home(), GlProbeAnswerText(true)) {
        std::map<std::string, std::string> environment = probe.Environment(E2eGame::kWindowMs);
        launcher = session.Launch("ftp://x", environment);
    }
    ~HeldCheckLaunch() {
        probe.Release();
        launcher.reset();  // ended when a failed test left it running; the client then ends too
        if (!client.WaitFor(std::chrono::milliseconds(E2eGame::kWindowMs)))
            client.Terminate(1);
        client.Wait();
    }

    // Once the fatal box is up and the launcher listens, the client connects
    // and asks; true once the check waits for the probe.
    bool AskForOptionsDuringTheCheck() {
        if (WaitForVisibleWindow("Error", E2eGame::kWindowMs).empty())
            return false;
        if (!WaitUntil([this] { return session.SocketFiles().size() == 2; }))
            return false;
        setenv("XDG_RUNTIME_DIR", session.RuntimeFolder().c_str(), 1);
        char pid[32];
        std::snprintf(pid, sizeof pid, "%llX", static_cast<unsigned long long>(launcher->Pid()));
        const std::vector<std::string> arguments = {
            kStandinClient, "launcher", pid,    "scenario", "options", "positionfirst", "1",
            "position",     kWindowAt,  "wait", "1",        "record",  recordFile};
        if (client.Start(kStandinClient, arguments, false) != 0)
            return false;
        return probe.WaitUntilStarted(E2eGame::kWindowMs);
    }
    bool ClientGot(const std::string& prefix) const { return HasLine(Lines(recordFile), prefix); }

    SessionGame session;
    HeldGlProbe probe;
    std::unique_ptr<LauncherProcess> launcher;
    const std::string recordFile = session.game.Home() + "/early-client.txt";
    ChildProcess client;
};

}  // namespace

TEST(OptionsDuringGraphicsCheck, TheLauncherAnswersWhileTheDialogWaitsForTheProbe) {
    const std::string fatalText = std::string(E2eTexts::kInvalidUri) + " (3,1)";
    for (const Meanwhile meanwhile : {Meanwhile::FatalBoxAnswered, Meanwhile::SessionEnds, Meanwhile::ProbeAnswers}) {
        SCOPED_TRACE(MeanwhileName(meanwhile));
        HeldCheckLaunch launch;
        ASSERT_TRUE(launch.AskForOptionsDuringTheCheck()) << "the check never ran";
        ASSERT_TRUE(WaitUntil([&] { return launch.ClientGot("recv 31 "); })) << "the client's window was not seen";
        int status = -1;
        switch (meanwhile) {
        case Meanwhile::FatalBoxAnswered: {
            const E2eGame::FatalEnd end = E2eGame::AnswerFatalBox(*launch.launcher);
            ASSERT_TRUE(end.ended);
            EXPECT_EQ(end.boxes, 1);
            status = end.status;
            break;
        }
        case Meanwhile::SessionEnds:
            ASSERT_EQ(::kill(launch.launcher->Pid(), SIGTERM), 0);
            status = EndsWith(*launch.launcher);
            EXPECT_EQ(launch.session.StoredWindowRecord(), kStoredWindowRecord);
            EXPECT_THAT(launch.session.SocketFiles(), ::testing::IsEmpty());
            EXPECT_TRUE(launch.ClientGot("recv 11 ")) << "the client was not told to close";
            break;
        case Meanwhile::ProbeAnswers: {
            launch.probe.Release();
            EXPECT_FALSE(WaitForVisibleWindow("options", E2eGame::kWindowMs).empty()) << "the dialog never opened";
            EXPECT_TRUE(WaitUntil([&] { return launch.ClientGot("recv 20 "); })) << "no dialog asked for the sizes";
            const E2eGame::FatalEnd end = E2eGame::AnswerFatalBox(*launch.launcher);
            ASSERT_TRUE(end.ended);
            status = end.status;
            break;
        }
        }
        EXPECT_EQ(status, 3);
        EXPECT_EQ(launch.launcher->FatalText(), fatalText);
        if (meanwhile != Meanwhile::ProbeAnswers) {
            EXPECT_FALSE(launch.ClientGot("recv 20 ")) << "a dialog opened once the end had begun";
            EXPECT_FALSE(ProcessRuns(launch.probe.Pid())) << "the held probe was left running";
        }
    }
}

}  // namespace kv
