/*
 * Runs GlProbeChild against real programs: the launcher started with GlProbeChild::kSwitch, and
 * shell scripts whose output, exit and hangs are chosen case by case. Run reads the child's
 * output, parses it as a probe answer, and returns a GlProbeRun whose outcome and problem text
 * tell how the child ended. For each failing outcome checked here, the result is that of a failed
 * probe. AbandonAll is tested in a child process of its own, because once called it holds for
 * every later run in the process.
 */
#include "libs/platform/EglProbe.h"
#include "libs/platform/GlProbeAnswer.h"
#include "libs/platform/GlProbeChild.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "support/ChildExit.h"
#include "support/ChildPrograms.h"
#include "support/DescendantReaper.h"
#include "support/HeldGlProbe.h"
#include "support/TempDir.h"

namespace kv {

namespace {

using namespace std::chrono_literals;

// The launcher is expected in the directory that KV_BUILD_DIR names.
std::string Launcher() {
    return std::string(KV_BUILD_DIR) + "/kelvane-launcher";
}

GlProbeRun RunShell(const std::string& script, std::chrono::milliseconds limit = 5s) {
    return GlProbeChild({"/bin/sh", "-c", script}, limit).Run();
}

void ExpectFailedProbe(const GlProbeResult& gl) {
    EXPECT_FALSE(gl.libraryLoaded);
    EXPECT_FALSE(gl.contextMade);
    EXPECT_EQ(gl.glMajor, 0u);
    EXPECT_TRUE(gl.version.empty());
    EXPECT_TRUE(gl.renderer.empty());
}

}  // namespace

TEST(GlProbeChildTest, TheLauncherAnswersAsTheProbeInThisProcess) {
    const GlProbeRun run = GlProbeChild({Launcher(), GlProbeChild::kSwitch}, GlProbeChild::kTimeLimit).Run();
    EXPECT_EQ(run.outcome, GlProbeOutcome::Answered);
    EXPECT_EQ(run.problem, "");
    const GlProbeResult& child = run.result;
    // The probe also runs here, so the test holds on any machine: only agreement between the two
    // runs is checked, not particular values.
    const GlProbeResult here = ProbeOpenGl();
    EXPECT_EQ(child.libraryLoaded, here.libraryLoaded);
    EXPECT_EQ(child.contextMade, here.contextMade);
    EXPECT_EQ(child.glMajor, here.glMajor);
    EXPECT_EQ(child.glMinor, here.glMinor);
    EXPECT_EQ(child.version, here.version);
    EXPECT_EQ(child.renderer, here.renderer);
    EXPECT_EQ(child.vendor, here.vendor);
}

TEST(GlProbeChildTest, AWellFormedAnswerIsTaken) {
    GlProbeResult gl;
    gl.libraryLoaded = true;
    gl.contextMade = true;
    gl.glMajor = 3;
    gl.glMinor = 3;
    gl.version = "3.3 (Core Profile) Mesa 22.3.6";
    gl.renderer = "AMD Radeon RX 6800";
    // The answer goes inside single quotes, so it must hold no single quote of its own; these
    // texts hold none.
    const GlProbeRun run = RunShell("printf '%s' '" + FormatGlProbeAnswer(gl) + "'");
    EXPECT_EQ(run.outcome, GlProbeOutcome::Answered);
    EXPECT_TRUE(run.result.contextMade);
    EXPECT_EQ(run.result.glMajor, 3u);
    EXPECT_EQ(run.result.renderer, "AMD Radeon RX 6800");
}

// Some drivers start helper processes that inherit the probe's output and keep
// it open long after the probe has answered and ended: the answer counts as
// soon as the probe itself has ended.
TEST(GlProbeChildTest, AnAnswerCountsWhileADescendantHoldsTheOutputOpen) {
    TempDir dir;
    const std::string descendantPid = dir / "descendant";
    DescendantReaper reaper(descendantPid);
    ASSERT_TRUE(reaper.Adopting());
    const GlProbeRun run = RunShell(
        "printf '%s' '" + GlProbeAnswerText(true) + "'; sleep 600 2>/dev/null & echo $! > '" + descendantPid + "'", 20s);
    EXPECT_EQ(run.outcome, GlProbeOutcome::Answered);
    EXPECT_EQ(run.problem, "");
    EXPECT_TRUE(run.result.contextMade);
    EXPECT_EQ(run.result.renderer, SoftwareRenderingGl().renderer);
}

// Each way a child can fail is told apart from the others and from a machine
// without graphics.
TEST(GlProbeChildTest, AChildThatFailsCountsAsAFailedProbe) {
    GlProbeResult gl;
    gl.libraryLoaded = true;
    // Only libraryLoaded is set, so the answer is well formed, and ExpectFailedProbe below shows
    // it is dropped whenever the child then fails.
    const std::string answer = "printf '%s' '" + FormatGlProbeAnswer(gl) + "'";
    using enum GlProbeOutcome;
    const struct {
        const char* what;
        std::string script;
        GlProbeOutcome outcome;
        const char* problem;
    } cases[] = {
        {"garbage", "echo garbage", Nonsense, "probe answered nonsense"},
        {"nothing", "true", Nonsense, "probe answered nonsense"},
        {"an answer, then a failure", answer + "; exit 3", Crashed, "probe crashed (status 3)"},
        {"an answer, then a crash", answer + "; kill -SEGV $$", Crashed, "probe crashed (status 139)"},
        {"a crash", "kill -SEGV $$", Crashed, "probe crashed (status 139)"},
        {"too much", "head -c 100000 /dev/zero", Nonsense, "probe answered nonsense (more than 4096 bytes)"},
        {"a hang", "exec sleep 60", TimedOut, "probe timed out after 500 ms"},
        {"an answer, then a hang", answer + "; exec sleep 60", TimedOut, "probe timed out after 500 ms"},
        {"a hang with the answer half written", "printf 'kelvane-gl-probe 1\\n'; exec sleep 60", TimedOut,
         "probe timed out after 500 ms"},
        {"a hang with its output closed", answer + "; exec sleep 60 >&-", TimedOut, "probe timed out after 500 ms"},
    };
    // A child killed by a signal is reported as 128 plus the signal number, so SIGSEGV gives
    // status 139.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const GlProbeRun run = RunShell(c.script, 500ms);
        EXPECT_EQ(run.outcome, c.outcome);
        EXPECT_EQ(run.problem, c.problem);
        // Every case must leave the result empty, even the cases that printed a full answer first.
        ExpectFailedProbe(run.result);
    }
}

TEST(GlProbeChildTest, AProgramThatCannotStartCountsAsAFailedProbe) {
    for (const GlProbeChild& child :
         {GlProbeChild({"/nonexistent/kelvane-launcher", GlProbeChild::kSwitch}, 1s), GlProbeChild({}, 1s)}) {
        const GlProbeRun run = child.Run();
        EXPECT_EQ(run.outcome, GlProbeOutcome::NotStarted);
        EXPECT_EQ(run.problem, "probe could not be started");
        ExpectFailedProbe(run.result);
    }
}

// The launcher's end does not wait for a hung driver: the probe waiting for
// it, and every later one, give up at once (in a process of their own, since
// giving up holds for the whole process).
TEST(GlProbeChildTest, AbandonedProbesEndAtOnce) {
    TempDir dir;
    const std::string started = dir / "started";
    // Each return value from 1 to 4 names the step that failed.
    const int status = ExitStatusInChild([&] {
        std::thread ending([&] {
            // The thread waits for the file the script touches, so AbandonAll comes only once the
            // child is running.
            while (access(started.c_str(), F_OK) != 0)
                std::this_thread::sleep_for(10ms);
            GlProbeChild::AbandonAll();
        });
        const auto start = std::chrono::steady_clock::now();
        const GlProbeRun waiting = RunShell("touch '" + started + "'; exec sleep 60", 60s);
        ending.join();
        // This run starts after AbandonAll, so it must also end Abandoned.
        const GlProbeRun later = RunShell("echo never", 60s);
        if (waiting.outcome != GlProbeOutcome::Abandoned || waiting.problem != "probe abandoned")
            return 1;
        if (later.outcome != GlProbeOutcome::Abandoned)
            return 2;
        // Both runs have 60 s limits, so ending within 30 s shows they gave up rather than timed
        // out.
        if (std::chrono::steady_clock::now() - start > 30s)
            return 3;
        return ChildrenRunning(getpid(), "sleep").empty() ? 0 : 4;  // the abandoned child is ended
    });
    EXPECT_EQ(status, 0);
}

}  // namespace kv
