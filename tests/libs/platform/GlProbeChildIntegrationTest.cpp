#include "libs/platform/EglProbe.h"
#include "libs/platform/GlProbeAnswer.h"
#include "libs/platform/GlProbeChild.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <string>
#include <vector>

namespace kv {

namespace {

using namespace std::chrono_literals;

std::string Launcher() {
    return std::string(KV_BUILD_DIR) + "/kelvane-launcher";
}

GlProbeResult RunShell(const std::string& script, std::chrono::milliseconds limit = 5s) {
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
    const GlProbeResult child = GlProbeChild({Launcher(), GlProbeChild::kSwitch}, GlProbeChild::kTimeLimit).Run();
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
    const GlProbeResult read = RunShell("printf '%s' '" + FormatGlProbeAnswer(gl) + "'");
    EXPECT_TRUE(read.contextMade);
    EXPECT_EQ(read.glMajor, 3u);
    EXPECT_EQ(read.renderer, "AMD Radeon RX 6800");
}

TEST(GlProbeChildTest, AChildThatFailsCountsAsAFailedProbe) {
    GlProbeResult gl;
    gl.libraryLoaded = true;
    const std::string answer = "printf '%s' '" + FormatGlProbeAnswer(gl) + "'";
    const struct {
        const char* what;
        std::string script;
    } cases[] = {
        {"garbage", "echo garbage"},
        {"nothing", "true"},
        {"an answer, then a failure", answer + "; exit 3"},
        {"an answer, then a crash", answer + "; kill -SEGV $$"},
        {"a crash", "kill -SEGV $$"},
        {"too much", "head -c 100000 /dev/zero"},
        {"a hang", "exec sleep 60"},
        {"an answer, then a hang", answer + "; exec sleep 60"},
        {"a hang with the answer half written", "printf 'kelvane-gl-probe 1\\n'; exec sleep 60"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectFailedProbe(RunShell(c.script, 500ms));
    }
}

TEST(GlProbeChildTest, AProgramThatCannotStartCountsAsAFailedProbe) {
    ExpectFailedProbe(GlProbeChild({"/nonexistent/kelvane-launcher", GlProbeChild::kSwitch}, 1s).Run());
    ExpectFailedProbe(GlProbeChild({}, 1s).Run());
}

}  // namespace kv
