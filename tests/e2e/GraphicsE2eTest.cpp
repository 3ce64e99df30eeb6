// The real program under its own X server, on machines described by GPU
// fixtures: no usable graphics is fatal 15; the recommended mode becomes the
// binary type of the configuration request and is recorded with the adapter.
// With a stand-in graphics probe: a probe that hangs, crashes or babbles is
// fatal 15 too, and standard error says which it was; the launcher's end does
// not wait for a hung one; one whose descendant keeps its output open counts.
#include "libs/platform/GlProbeAnswer.h"
#include "libs/platform/EglProbe.h"
#include "support/DescendantReaper.h"
#include "support/HeldGlProbe.h"
#include "support/LauncherProcess.h"
#include "support/StandinServer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace kv {

namespace {

std::map<std::string, std::string> Environment(const std::string& fixture) {
    return {{"LANGUAGE", "en"}, {"LANG", "C.UTF-8"}, {"LC_ALL", ""}, {"KV_GPU_FIXTURE", fixture}};
}

// Runs the launcher against a stand-in server whose document ends the launch
// with fatal 4 right after it is fetched; the server's request log.
std::vector<std::string> LaunchUntilTheDocument(const TempDir& home,
                                                const std::map<std::string, std::string>& environment, int& status,
                                                const std::string& errorFile = {}) {
    WriteWholeFile(home / "doc.txt", "binary_name=../client\nbinary_count=1\n");
    StandinServer server;
    if (!server.Start({"--config", home / "doc.txt"})) {
        ADD_FAILURE() << server.Error();
        return {};
    }
    LauncherProcess launcher(home.Path(), {"--configURI", server.HttpUrl("/game_config.ws")}, environment, {},
                             errorFile);
    EXPECT_TRUE(launcher.DismissErrorBox());
    EXPECT_TRUE(launcher.WaitForExit(60000, status));
    return server.LogLines();
}

// A graphics probe in place of the launcher's own: a shell script.
std::map<std::string, std::string> ProbeEnvironment(const TempDir& home, const std::string& script,
                                                    const std::string& limitMs) {
    const std::string probe = home / "probe";
    WriteWholeFile(probe, "#!/bin/sh\n" + script + "\n");
    chmod(probe.c_str(), 0700);
    std::map<std::string, std::string> environment = {{"LANGUAGE", "en"}, {"LANG", "C.UTF-8"}, {"LC_ALL", ""}};
    environment["KV_TEST_GL_PROBE"] = probe;
    if (!limitMs.empty())
        environment["KV_TEST_GL_PROBE_LIMIT_MS"] = limitMs;
    return environment;
}

}  // namespace

TEST(GraphicsProgram, NoUsableGraphicsIsFatal15) {
    TempDir home;
    WriteWholeFile(home / "gpu.txt", "gl_version=none\n");
    WriteWholeFile(home / "doc.txt", "binary_count=0\n");
    StandinServer server;
    ASSERT_TRUE(server.Start({"--config", home / "doc.txt"})) << server.Error();
    LauncherProcess launcher(home.Path(), {"--configURI", server.HttpUrl("/game_config.ws")},
                             Environment(home / "gpu.txt"));
    ASSERT_TRUE(launcher.DismissErrorBox());
    int status = -1;
    ASSERT_TRUE(launcher.WaitForExit(60000, status));
    EXPECT_EQ(status, 15);
    const std::string text = launcher.FatalText();
    EXPECT_TRUE(text.starts_with("Error: Unable to find compatible graphics card.")) << text;
    EXPECT_TRUE(server.LogLines().empty()) << "no configuration is fetched";
}

TEST(GraphicsProgram, ListedIntelAdapterFetchesTheCompatibilityBuild) {
    TempDir home;
    WriteWholeFile(home / "gpu.txt",
                   "gl_version=4.5\nvendor_id=0x8086\ndevice_id=0x2a42\ndriver_version=Mesa 22.3.6\n");
    int status = -1;
    std::vector<std::string> log = LaunchUntilTheDocument(home, Environment(home / "gpu.txt"), status);
    EXPECT_EQ(status, 4);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("/game_config.ws?binaryType=6"), std::string::npos) << log[0];
    std::string preferences;
    ASSERT_TRUE(
        ReadWholeFile(LauncherProcess::DataHome(home.Path()) + "/Corvell/launcher/preferences.cfg", preferences));
    EXPECT_NE(preferences.find("graphics_device=2a42\n"), std::string::npos) << preferences;
    EXPECT_NE(preferences.find("graphics_version=Mesa 22.3.6\n"), std::string::npos) << preferences;
}

TEST(GraphicsProgram, SoftwareRenderingFetchesTheNormalBuild) {
    TempDir home;
    WriteWholeFile(home / "gpu.txt", "gl_version=4.5\ndescription=llvmpipe (LLVM 15.0.6, 256 bits)\n"
                                     "driver_version=Mesa 22.3.6\n");
    int status = -1;
    std::vector<std::string> log = LaunchUntilTheDocument(home, Environment(home / "gpu.txt"), status);
    EXPECT_EQ(status, 4);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("/game_config.ws?binaryType=2"), std::string::npos) << log[0];
}

// Some drivers start helper processes that inherit the probe's output and
// keep it open: a probe that has answered and ended is taken at once, and the
// launch goes on as on any machine whose OpenGL works. The limit is well
// short of the descendant's life, so waiting for the output's end would fail.
TEST(GraphicsProgram, AProbeWhoseDescendantKeepsItsOutputOpenIsTaken) {
    TempDir home;
    const std::string descendantPid = home / "descendant";
    DescendantReaper reaper(descendantPid);
    ASSERT_TRUE(reaper.Adopting());
    const std::string script = "printf '%s' '" + GlProbeAnswerText(true) + "'\nsleep 600 2>/dev/null &\necho $! > '" +
                               descendantPid + "'";
    int status = -1;
    std::vector<std::string> log = LaunchUntilTheDocument(home, ProbeEnvironment(home, script, "20000"), status,
                                                          home / "stderr.txt");
    EXPECT_EQ(status, 4);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("/game_config.ws?binaryType=2"), std::string::npos) << log[0];
    std::string errors;
    ReadWholeFile(home / "stderr.txt", errors);
    EXPECT_EQ(errors.find("no compatible graphics card"), std::string::npos) << errors;
}

TEST(GraphicsProgram, EveryWayTheProbeFailsIsFatal15AndSaidOnStandardError) {
    GlProbeResult noContext;
    noContext.libraryLoaded = true;
    const struct {
        const char* name;
        std::string script;
        const char* limitMs;
        const char* said;
    } cases[] = {
        {"no adapter", "printf '%s' '" + FormatGlProbeAnswer(noContext) + "'", "", "no adapter"},
        {"a hang", "exec sleep 60", "300", "probe timed out after 300 ms"},
        {"a crash", "kill -SEGV $$", "", "probe crashed (status 139)"},
        {"babble", "echo 'all is well'", "", "probe answered nonsense"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir home;
        WriteWholeFile(home / "doc.txt", "binary_count=0\n");
        StandinServer server;
        ASSERT_TRUE(server.Start({"--config", home / "doc.txt"})) << server.Error();
        LauncherProcess launcher(home.Path(), {"--configURI", server.HttpUrl("/game_config.ws")},
                                 ProbeEnvironment(home, c.script, c.limitMs), {}, home / "stderr.txt");
        ASSERT_TRUE(launcher.DismissErrorBox());
        int status = -1;
        ASSERT_TRUE(launcher.WaitForExit(60000, status));
        EXPECT_EQ(status, 15);
        EXPECT_TRUE(launcher.FatalText().starts_with("Error: Unable to find compatible graphics card."));
        std::string errors;
        ASSERT_TRUE(ReadWholeFile(home / "stderr.txt", errors));
        EXPECT_NE(errors.find(std::string("kelvane-launcher: no compatible graphics card: ") + c.said + "\n"),
                  std::string::npos)
            << errors;
        EXPECT_TRUE(server.LogLines().empty()) << "no configuration is fetched";
    }
}

// A hung driver under the default limit: a logout ends the launcher as Close
// does, without waiting for the probe, without a box and without fatal 15.
TEST(GraphicsProgram, TheEndDoesNotWaitForAHungProbe) {
    TempDir home;
    const std::string probePid = home / "probe-pid";
    LauncherProcess launcher(
        home.Path(), {"--configURI", "kv-launch://127.0.0.1:1/game_config.ws"},
        ProbeEnvironment(
            home, "echo $$ > '" + probePid + ".new'\nmv '" + probePid + ".new' '" + probePid + "'\nexec sleep 600", ""),
        {}, home / "stderr.txt");
    ASSERT_TRUE(launcher.Started());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::string pidText;
    while (!ReadWholeFile(probePid, pidText) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_FALSE(pidText.empty()) << "the probe never ran";

    const auto signalled = std::chrono::steady_clock::now();
    ASSERT_EQ(::kill(launcher.Pid(), SIGTERM), 0);
    int status = -1;
    ASSERT_TRUE(launcher.WaitForExit(60000, status));
    // Well short of the probe's 45 s, and of the session end's fallback.
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(9));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(launcher.FatalText(), "");
    std::string errors;
    ReadWholeFile(home / "stderr.txt", errors);
    EXPECT_EQ(errors.find("no compatible graphics card"), std::string::npos) << errors;
    EXPECT_NE(::kill(static_cast<pid_t>(std::stol(pidText)), 0), 0) << "the probe was left running";
}

}  // namespace kv
