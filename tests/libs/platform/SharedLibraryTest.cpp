/*
 * Tests library loading, with the system zlib as the known library. Open accepts only an absolute
 * path and OpenInstalled only a bare name, and each fills the error exactly when it fails. Symbol
 * finds an exported name only while a library is open. ExecutablePath, ExecutableFolder and
 * ResolvedPath are checked against /proc/self/exe and a symbolic link.
 */
#include "libs/platform/SharedLibrary.h"

#include "libs/platform/ExecutableFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kv {

namespace {

// Absolute path of zlib in the x86-64 multiarch library folder; the first test needs it installed
// there.
constexpr const char* kRealLibrary = "/lib/x86_64-linux-gnu/libz.so.1";

TEST(SharedLibrary, LoadsOnlyByAbsolutePathAndFindsExportedNames) {
    TempDir folder;
    // A file with a .so name but no library inside, which must fail to load.
    ASSERT_TRUE(WriteWholeFile(folder / "text.so", "not a library"));
    struct Case {
        std::string path;
        bool loads;
    };
    const Case cases[] = {
        {kRealLibrary, true},   {"libz.so.1", false},  // the loader's search path is never asked
        {"./libz.so.1", false}, {folder / "missing.so", false}, {folder / "text.so", false}, {"", false},
    };
    for (const Case& c : cases) {
        SharedLibrary library;
        std::string error;
        EXPECT_EQ(library.Open(c.path, &error), c.loads) << c.path;
        EXPECT_EQ(error.empty(), c.loads) << c.path << ": " << error;
        // zlibVersion is exported by zlib, so finding it confirms the library is open; a failed
        // Open must leave no handle to look names up in.
        EXPECT_EQ(library.Symbol("zlibVersion") != nullptr, c.loads) << c.path;
    }
    SharedLibrary library;
    ASSERT_TRUE(library.Open(kRealLibrary));
    // A name zlib does not export gives null even with the library open.
    EXPECT_EQ(library.Symbol("SteamAPI_Init"), nullptr);
    library.Close();
    EXPECT_FALSE(library.IsOpen());
    // After Close, lookups give null instead of using the released handle.
    EXPECT_EQ(library.Symbol("zlibVersion"), nullptr);
}

TEST(SharedLibrary, InstalledLibrariesLoadByTheirNameOnly) {
    struct Case {
        std::string name;
        bool loads;
    };
    // Here a path, even the absolute one that Open takes, is refused, as is a name that no
    // installed library has.
    const Case cases[] = {
        {"libz.so.1", true},        {kRealLibrary, false},  // a path is no name
        {"./libz.so.1", false},     {"libkelvane-none.so.1", false}, {"", false},
    };
    for (const Case& c : cases) {
        SharedLibrary library;
        std::string error;
        EXPECT_EQ(library.OpenInstalled(c.name, &error), c.loads) << c.name;
        EXPECT_EQ(error.empty(), c.loads) << c.name << ": " << error;
        EXPECT_EQ(library.Symbol("zlibVersion") != nullptr, c.loads) << c.name;
    }
}

TEST(ExecutableFile, NamesThisProgramAndResolvesLinks) {
    const std::string program = ExecutablePath();
    ASSERT_FALSE(program.empty());
    EXPECT_TRUE(std::filesystem::equivalent(program, "/proc/self/exe"));
    EXPECT_EQ(ExecutableFolder(), std::filesystem::path(program).parent_path().string());

    TempDir folder;
    std::filesystem::create_symlink(program, folder / "link");
    EXPECT_EQ(ResolvedPath(folder / "link"), program);
    // A path that does not exist resolves to an empty string.
    EXPECT_EQ(ResolvedPath(folder / "missing"), "");
}

}  // namespace

}  // namespace kv
