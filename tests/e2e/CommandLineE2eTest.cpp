// The real program asked for its usage or version, or started where no
// display can be opened: it answers on its standard streams, with or without
// a display, and touches nothing of the player's.
#include "E2eGame.h"
#include "support/LauncherProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace kv {

namespace {

struct Ended {
    int status = -1;  // exit status, 128 + signal, or -1 when it did not end in time
    std::string output;
    std::string errors;
};

// Runs the launcher to its end with HOME, the XDG folders and the runtime
// folder under home, and its standard output and error kept in files beside
// home (not in it). withDisplay false leaves DISPLAY and WAYLAND_DISPLAY empty.
Ended RunToEnd(const std::string& home, const std::vector<std::string>& arguments, bool withDisplay) {
    std::map<std::string, std::string> environment{{"XDG_RUNTIME_DIR", home + "/runtime"}};
    if (!withDisplay)
        environment.insert({{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    const std::string outputFile = home + ".out";
    const std::string errorFile = home + ".err";
    Ended ended;
    {
        LauncherProcess launcher(home, arguments, environment, {}, errorFile, outputFile);
        if (!launcher.WaitForExit(E2eGame::kWindowMs, ended.status))
            ended.status = -1;
    }  // a launcher that did not end in time is ended here
    ReadWholeFile(outputFile, ended.output);
    ReadWholeFile(errorFile, ended.errors);
    return ended;
}

// Every folder and file under root, as paths relative to it, sorted.
std::vector<std::string> Tree(const std::string& root) {
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        paths.push_back(std::filesystem::relative(entry.path(), root).string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

// A home whose XDG and runtime folders exist and are empty.
std::string PrepareHome(const TempDir& folder) {
    const std::string home = folder / "home";
    for (const std::string& path : {LauncherProcess::DataHome(home), LauncherProcess::ConfigHome(home),
                                    LauncherProcess::CacheHome(home), home + "/runtime"})
        std::filesystem::create_directories(path);
    return home;
}

TEST(LauncherCommandLine, HelpAndVersionAloneAnswerOnTheOutputAndTouchNothing) {
    const struct {
        const char* argument;
        const char* begins;
    } requests[] = {
        {"--help", "Usage: kelvane-launcher [--configURI URI]"},
        {"-h", "Usage: kelvane-launcher [--configURI URI]"},
        {"--version", "kelvane-launcher 2.2.4 (224.1)\n"},
    };
    for (const auto& request : requests) {
        for (const bool withDisplay : {true, false}) {
            SCOPED_TRACE(std::string(request.argument) + (withDisplay ? " with a display" : " without a display"));
            TempDir folder;
            const std::string home = PrepareHome(folder);
            const std::vector<std::string> before = Tree(home);
            const Ended ended = RunToEnd(home, {request.argument}, withDisplay);
            EXPECT_EQ(ended.status, 0);
            EXPECT_TRUE(ended.output.starts_with(request.begins)) << ended.output;
            EXPECT_EQ(ended.errors, "");
            EXPECT_EQ(Tree(home), before) << "nothing may be written: no lock, preference, link or socket";
        }
    }
}

TEST(LauncherCommandLine, UsageNamesTheOptionsTheLinksAndTheFiles) {
    TempDir folder;
    const Ended ended = RunToEnd(PrepareHome(folder), {"--help"}, false);
    ASSERT_EQ(ended.status, 0);
    for (const char* part : {"--configURI URI", "--useAngle", "kv-launch://", "kv-launchs://",
                             "https://config.kelvane.localhost/k=5/l=$(Language:0)/game_config.ws",
                             "/Corvell/launcher/", "preferences.cfg", "README.md"})
        EXPECT_NE(ended.output.find(part), std::string::npos) << part;
}

// Without a display the launcher cannot run at all: it says why and ends with
// 255, whatever its arguments, "--help" among others included.
TEST(LauncherCommandLine, NoDisplayIsToldOnTheErrorStreamAndEndsWith255) {
    const std::vector<std::vector<std::string>> argumentLists = {
        {},
        {"--configURI", "kv-launch://127.0.0.1:1/game_config.ws"},
        {"--help", "--version"},
    };
    for (const std::vector<std::string>& arguments : argumentLists) {
        SCOPED_TRACE(arguments.size());
        TempDir folder;
        const Ended ended = RunToEnd(PrepareHome(folder), arguments, false);
        EXPECT_EQ(ended.status, 255);
        EXPECT_EQ(ended.output, "");
        EXPECT_NE(ended.errors.find("kelvane-launcher: cannot open the display: neither DISPLAY nor WAYLAND_DISPLAY "
                                    "is set\n"),
                  std::string::npos)
            << ended.errors;
    }
}

// "--help" and "--version" count only alone; among other arguments they are
// read as every argument is, in pairs of a name and a value.
TEST(LauncherCommandLine, HelpAmongOtherArgumentsKeepsTheLaunchersHandling) {
    const std::vector<std::vector<std::string>> argumentLists = {
        {"--help", "x", "--configURI", "ftp://x"},
        {"--configURI", "--help"},
        {"--version", "--help", "--configURI", "ftp://x"},
    };
    for (const std::vector<std::string>& arguments : argumentLists) {
        SCOPED_TRACE(arguments.size());
        TempDir home;
        LauncherProcess launcher(home.Path(), arguments, {{"LANGUAGE", "en"}, {"LANG", "C.UTF-8"}, {"LC_ALL", ""}});
        const E2eGame::FatalEnd end = E2eGame::AnswerFatalBox(launcher);
        EXPECT_TRUE(end.boxShown);
        ASSERT_TRUE(end.ended);
        EXPECT_EQ(end.status, 3);
        EXPECT_EQ(end.text, "Invalid --configURI setting (3,1)");
    }
}

}  // namespace

}  // namespace kv
