/*
 * Runs SteamSupport against a shared library built for these tests and copied into a temporary
 * launcher folder under kSteamLibraryName. The library takes its answers from KV_STANDIN_STEAM_*
 * environment variables and writes each call it receives, one per line, to calls.log. The tests
 * compare that log with the calls expected and their order. They cover a missing library, a
 * failing init, a file lacking entry points or being no library, a long launch line read after a
 * retry, size caps, relative install folders and the language table. A last test checks that the
 * library exports exactly kSteamEntryPointNames.
 */
#include "launcher/steam/SteamSupport.h"

#include "support/LauncherProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "BuildConfig.h"

namespace kv {

namespace {

// Path of the test library, built under the folder given by KV_BUILD_DIR.
const std::string kStandin = std::string(KV_BUILD_DIR) + "/standin-steam/libsteam_api.so";

// A launcher folder with (or without) the stand-in library, the stand-in's
// answers set in the environment, and its call log.
class SteamSupportTest : public ::testing::Test {
protected:
    // Each test logs into its own folder and starts with an absolute install folder; tests change
    // either through Set.
    void SetUp() override {
        Set("KV_STANDIN_STEAM_LOG", folder / "calls.log");
        Set("KV_STANDIN_STEAM_INSTALL_DIR", "/games/Kelvane");
    }
    // Every variable set through Set is unset rather than restored, so no value carries into the
    // next test.
    void TearDown() override {
        for (const auto& [name, value] : saved)
            ::unsetenv(name.c_str());
    }
    // The name is recorded so that TearDown can unset it.
    void Set(const std::string& name, const std::string& value) {
        ::setenv(name.c_str(), value.c_str(), 1);
        saved[name] = value;
    }
    // std::filesystem::copy_file throws if the target already exists, so a test puts the library
    // once per folder or removes it first.
    void PutLibrary(const std::string& source = kStandin) {
        std::filesystem::copy_file(source, folder / kSteamLibraryName);
    }
    // One entry per logged call, in the order the library received them.
    std::vector<std::string> Calls() const {
        std::string text;
        ReadWholeFile(folder / "calls.log", text);
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    TempDir folder;
    std::map<std::string, std::string> saved;
};

// With no library in the folder, Init fails and every getter returns empty text; Shutdown on a
// support that never started must not call anything either.
TEST_F(SteamSupportTest, WithoutTheLibraryNothingOfSteamIsCalled) {
    SteamSupport steam(folder.Path());
    EXPECT_FALSE(SteamDllPresent(folder.Path()));
    EXPECT_FALSE(steam.Init());
    EXPECT_EQ(steam.AppInstallDir(), "");
    EXPECT_EQ(steam.LaunchCommandLine(), "");
    EXPECT_EQ(steam.GameLanguageCode(), "");
    steam.Shutdown();
    EXPECT_TRUE(Calls().empty());
}

// The inner scope ends the SteamSupport, so the shutdown calls are in the log before it is read.
// The second Init returns true without a second SteamAPI_Init in the log. "german" maps to "de".
TEST_F(SteamSupportTest, AStartMakesTheCallsInOrderAndShutdownUndoesThem) {
    PutLibrary();
    Set("KV_STANDIN_STEAM_LANGUAGE", "german");
    {
        SteamSupport steam(folder.Path());
        ASSERT_TRUE(steam.Init()) << steam.LoadError();
        EXPECT_TRUE(steam.Init());  // once started, at once
        EXPECT_EQ(steam.AppInstallDir(), "/games/Kelvane");
        EXPECT_EQ(steam.LaunchCommandLine(), "");
        EXPECT_EQ(steam.GameLanguageCode(), "de");
    }
    const std::string app = std::to_string(KV_STEAM_APP_ID);
    // Every getter is preceded by SteamInternal_ContextInit, but each interface is looked up only
    // once during Init. The install folder is asked for with a 512-byte buffer and the launch line
    // with a 256-byte one.
    const std::vector<std::string> expected = {
        "SteamAPI_Init",
        "SteamAPI_RegisterCallback 331",
        "SteamAPI_RegisterCallback 163",
        "SteamInternal_ContextInit",
        "SteamAPI_GetHSteamUser",
        "SteamInternal_FindOrCreateUserInterface 1 STEAMAPPS_INTERFACE_VERSION008",
        "SteamInternal_FindOrCreateUserInterface 1 SteamFriends017",
        "SteamInternal_FindOrCreateUserInterface 1 STEAMUSERSTATS_INTERFACE_VERSION011",
        "SteamAPI_ISteamFriends_ClearRichPresence",
        "SteamAPI_ISteamFriends_SetRichPresence id -",
        "SteamAPI_RegisterCallback 1101",
        "SteamAPI_RegisterCallback 1102",
        "SteamAPI_RegisterCallback 1103",
        "SteamInternal_ContextInit",  // cached: no second lookup
        "SteamAPI_ISteamUserStats_RequestCurrentStats",
        "SteamInternal_ContextInit",
        "SteamAPI_ISteamApps_GetAppInstallDir " + app + " 512",
        "SteamInternal_ContextInit",
        "SteamAPI_ISteamApps_GetLaunchCommandLine 256",
        "SteamInternal_ContextInit",
        "SteamAPI_ISteamApps_GetCurrentGameLanguage",
        // shutdown first, then the callbacks in the reverse order of their making
        "SteamAPI_Shutdown",
        "SteamAPI_UnregisterCallback 1101",
        "SteamAPI_UnregisterCallback 1102",
        "SteamAPI_UnregisterCallback 1103",
        "SteamAPI_UnregisterCallback 163",
        "SteamAPI_UnregisterCallback 331",
    };
    EXPECT_EQ(Calls(), expected);
}

// After a failed SteamAPI_Init nothing else is called, not even on destruction, and the getters
// return empty text.
TEST_F(SteamSupportTest, AFailedStartCallsNothingAfterIt) {
    PutLibrary();
    Set("KV_STANDIN_STEAM_INIT", "fail");
    {
        SteamSupport steam(folder.Path());
        EXPECT_FALSE(steam.Init());
        EXPECT_FALSE(steam.Initialised());
        EXPECT_EQ(steam.AppInstallDir(), "");
        EXPECT_EQ(steam.GameLanguageCode(), "");
    }
    EXPECT_EQ(Calls(), std::vector<std::string>{"SteamAPI_Init"});
}

// libz is a real shared library that lacks the Steam names, so loading succeeds but Init must
// still fail with a LoadError.
TEST_F(SteamSupportTest, ALibraryThatLacksAnEntryPointOrIsNoLibraryIsAFailedStart) {
    // A real shared library without Steam's names, then a file that is no library at all.
    PutLibrary("/lib/x86_64-linux-gnu/libz.so.1");
    SteamSupport lacking(folder.Path());
    EXPECT_TRUE(SteamDllPresent(folder.Path()));
    EXPECT_FALSE(lacking.Init());
    EXPECT_NE(lacking.LoadError(), "");

    // Removed first so that the written file replaces the copied library.
    std::filesystem::remove(folder / kSteamLibraryName);
    ASSERT_TRUE(WriteWholeFile(folder / kSteamLibraryName, "not a library"));
    SteamSupport broken(folder.Path());
    EXPECT_FALSE(broken.Init());
    EXPECT_NE(broken.LoadError(), "");
}

// A 300-character line does not fit the first 256-byte buffer, so the library reports the size it
// needs and the support asks once more with 301 bytes, 300 plus the terminator.
TEST_F(SteamSupportTest, ALongLaunchLineIsReadWholeAfterOneRetry) {
    PutLibrary();
    std::string line = "--configURI \"kv-launch://127.0.0.1:1/k=5/";
    // The x's fill the line to 299 characters, and the closing quote makes it exactly 300.
    line += std::string(300 - line.size() - 1, 'x') + "\"";
    ASSERT_EQ(line.size(), 300u);
    Set("KV_STANDIN_STEAM_LAUNCH_LINE", line);
    SteamSupport steam(folder.Path());
    ASSERT_TRUE(steam.Init());
    EXPECT_EQ(steam.LaunchCommandLine(), line);
    std::vector<std::string> reads;
    for (const std::string& call : Calls()) {
        if (call.starts_with("SteamAPI_ISteamApps_GetLaunchCommandLine"))
            reads.push_back(call);
    }
    EXPECT_EQ(reads, (std::vector<std::string>{"SteamAPI_ISteamApps_GetLaunchCommandLine 256",
                                               "SteamAPI_ISteamApps_GetLaunchCommandLine 301"}));
}

// The library claims a size of 2000000000; the retry buffer for both the launch line and the
// install folder is capped at 65536, and the short values still come back whole.
TEST_F(SteamSupportTest, SizesReportedByTheLibraryAreCapped) {
    PutLibrary();
    Set("KV_STANDIN_STEAM_LAUNCH_LINE", "--useAngle 1");
    Set("KV_STANDIN_STEAM_REPORTED_SIZE", "2000000000");
    SteamSupport steam(folder.Path());
    ASSERT_TRUE(steam.Init());
    EXPECT_EQ(steam.LaunchCommandLine(), "--useAngle 1");
    EXPECT_EQ(steam.AppInstallDir(), "/games/Kelvane");
    const std::vector<std::string> calls = Calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "SteamAPI_ISteamApps_GetLaunchCommandLine 65536"), calls.end());
    const std::string app = std::to_string(KV_STEAM_APP_ID);
    EXPECT_NE(std::find(calls.begin(), calls.end(), "SteamAPI_ISteamApps_GetAppInstallDir " + app + " 65536"),
              calls.end());
}

// An empty folder and the two relative ones all give empty text, as an install folder must be
// absolute.
TEST_F(SteamSupportTest, AnEmptyOrRelativeInstallFolderIsNone) {
    PutLibrary();
    for (const char* folderName : {"", "steamapps/common/Kelvane", "./Kelvane"}) {
        Set("KV_STANDIN_STEAM_INSTALL_DIR", folderName);
        SteamSupport steam(folder.Path());
        ASSERT_TRUE(steam.Init());
        EXPECT_EQ(steam.AppInstallDir(), "") << folderName;
    }
}

// Only exact names map: "German" with a capital, "english " with a trailing space, "spanish" and
// the empty name all give empty text.
TEST_F(SteamSupportTest, GameLanguagesMapExactlyAndAnythingElseIsUnmapped) {
    PutLibrary();
    const std::map<std::string, std::string> table = {
        {"brazilian", "pt"}, {"english", "en"}, {"french", "fr"}, {"german", "de"},
        {"spanish", ""},     {"German", ""},    {"english ", ""}, {"", ""},
    };
    for (const auto& [language, code] : table) {
        Set("KV_STANDIN_STEAM_LANGUAGE", language);
        SteamSupport steam(folder.Path());
        ASSERT_TRUE(steam.Init());
        EXPECT_EQ(steam.GameLanguageCode(), code) << language;
    }
    ::unsetenv("KV_STANDIN_STEAM_LANGUAGE");  // the library gives no language at all
    SteamSupport steam(folder.Path());
    ASSERT_TRUE(steam.Init());
    EXPECT_EQ(steam.GameLanguageCode(), "");
}

// nm -D --defined-only lists the library's exported symbols, and in POSIX format the name is the
// first field on each line. Comparing sets ignores order and repeats.
TEST(StandinSteamLibrary, ExportsExactlyTheDeclaredEntryPoints) {
    std::string output;
    ASSERT_EQ(RunCommand("nm -D --defined-only --format=posix " + kStandin, &output), 0);
    std::set<std::string> exported;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        const std::string name = line.substr(0, line.find(' '));
        exported.insert(name);
    }
    const std::set<std::string> declared(kSteamEntryPointNames.begin(), kSteamEntryPointNames.end());
    EXPECT_EQ(exported, declared);
}

}  // namespace

}  // namespace kv
