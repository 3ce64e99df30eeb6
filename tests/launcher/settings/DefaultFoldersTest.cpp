/*
 * Checks the default folders against a LauncherHome that points HOME and the XDG variables into a
 * temporary folder. The cache, user and launcher folders must follow XDG_DATA_HOME and
 * XDG_CONFIG_HOME, and the cache base must be made with no group or other write bits. A folder
 * given to SetSteamInstallFolder replaces both defaults and then stays fixed, and a relative XDG
 * value with an empty HOME must still give an absolute path. FreeDiskSpace is compared with what
 * statvfs reports for the existing temporary folder above the path asked about.
 */
#include "launcher/settings/DefaultFolders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include "PreferencesTestSupport.h"
#include "libs/files/FileSystem.h"

namespace kv {

namespace {

TEST(DefaultFoldersTest, FoldersFollowXdgAndCacheBaseIsCreatedForTheUserOnly) {
    LauncherHome home;
    // umask(0) lets whatever mode the code asks for reach the disk unmasked, so the permission
    // check below tests the mode ComputeDefaultFolders itself chooses; the old mask is put back at
    // once.
    mode_t old = umask(0);
    ComputeDefaultFolders();
    umask(old);
    EXPECT_EQ(DefaultCacheFolder(), home.CacheFolder());
    EXPECT_EQ(DefaultUserFolder(), home.UserFolder());
    EXPECT_EQ(LauncherFolder(), home.LauncherFolder());
    for (const std::string& folder : {home.dir / "data", home.CacheFolder()}) {
        struct stat info {};
        ASSERT_EQ(stat(folder.c_str(), &info), 0) << folder;
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        // 0022 selects the group and other write bits, so a folder made 0755 gives 0 and one made
        // 0777 gives 022.
        EXPECT_EQ(info.st_mode & 0022, 0u) << folder << " is writable by others";
    }
    EXPECT_FALSE(PathExists(home.UserFolder()));  // only the cache base is made
}

TEST(DefaultFoldersTest, ComputedOnceAndSteamFolderReplacesBoth) {
    LauncherHome home;
    std::string steam = home.dir / "steamapps/common/Kelvane";
    // The path does not exist beforehand, so the IsDirectory check below shows that these calls
    // make the folder.
    SetSteamInstallFolder(steam);
    EXPECT_EQ(DefaultCacheFolder(), steam);
    EXPECT_EQ(DefaultUserFolder(), steam);
    EXPECT_TRUE(IsDirectory(steam));
    EXPECT_EQ(LauncherFolder(), steam + "/launcher");
    // Later changes of the environment change nothing for this process.
    setenv("XDG_DATA_HOME", "/elsewhere", 1);
    ComputeDefaultFolders();
    EXPECT_EQ(DefaultCacheFolder(), steam);
}

TEST(DefaultFoldersTest, RelativeXdgFolderAndNoHomeVariableFallBackToTheAccountsHome) {
    LauncherHome home;
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    setenv("HOME", "", 1);
    // The reset makes the next DefaultCacheFolder call compute again from the changed variables,
    // and the first-character check shows the result is still absolute.
    ResetDefaultFoldersForTesting();
    EXPECT_FALSE(DefaultCacheFolder().empty());
    EXPECT_EQ(DefaultCacheFolder().front(), '/');
}

TEST(DefaultFoldersTest, FreeDiskSpaceOfAFolderNotYetMade) {
    LauncherHome home;
    struct statvfs info {};
    ASSERT_EQ(statvfs(home.dir.Path().c_str(), &info), 0);
    double expected = static_cast<double>(info.f_bavail) * info.f_frsize;
    // The path lies two levels below an existing folder; the 64 MiB tolerance allows for other
    // writes on the same file system between the two readings.
    double free = static_cast<double>(FreeDiskSpace(home.dir / "not/yet"));
    EXPECT_GT(free, 0.0);
    EXPECT_NEAR(free, expected, 64.0 * 1024 * 1024);
}

}  // namespace

}  // namespace kv
