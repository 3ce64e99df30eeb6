// The real program under its own X server, on machines described by GPU
// fixtures: no usable graphics is fatal 15; the recommended mode becomes the
// binary type of the configuration request and is recorded with the adapter.
#include "support/LauncherProcess.h"
#include "support/StandinServer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace kv {

namespace {

std::map<std::string, std::string> Environment(const std::string& fixture) {
    return {{"LANGUAGE", "en"}, {"LANG", "C.UTF-8"}, {"LC_ALL", ""}, {"KV_GPU_FIXTURE", fixture}};
}

// Runs the launcher against a stand-in server whose document ends the launch
// with fatal 4 right after it is fetched; the server's request log.
std::vector<std::string> LaunchUntilTheDocument(const TempDir& home, const std::string& fixture, int& status) {
    WriteWholeFile(home / "doc.txt", "binary_name=../client\nbinary_count=1\n");
    StandinServer server;
    if (!server.Start({"--config", home / "doc.txt"})) {
        ADD_FAILURE() << server.Error();
        return {};
    }
    LauncherProcess launcher(home.Path(), {"--configURI", server.HttpUrl("/game_config.ws")}, Environment(fixture));
    EXPECT_TRUE(launcher.DismissErrorBox());
    EXPECT_TRUE(launcher.WaitForExit(60000, status));
    return server.LogLines();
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
    std::vector<std::string> log = LaunchUntilTheDocument(home, home / "gpu.txt", status);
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
    std::vector<std::string> log = LaunchUntilTheDocument(home, home / "gpu.txt", status);
    EXPECT_EQ(status, 4);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("/game_config.ws?binaryType=2"), std::string::npos) << log[0];
}

}  // namespace kv
