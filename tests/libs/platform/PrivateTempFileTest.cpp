/*
 * Tests the private temporary file helpers. PrivateTempFolder picks a folder from the environment,
 * and WritePrivateTempFile makes a fresh owner-only file named from a prefix, six more characters
 * and a suffix. ReadWholeFile reads that file back and RemovePrivateTempFile deletes it once.
 * EnvironmentValue scopes each variable change so that one case does not leak into the next.
 */
#include "libs/platform/PrivateTempFile.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace {
// Sets or unsets an environment variable for the life of the object.
class EnvironmentValue {
public:
    // The old value is saved before the change so that the destructor can put it back; a null
    // value unsets the variable instead of setting it empty.
    EnvironmentValue(const char* name, const char* value) : name(name) {
        if (const char* old = std::getenv(name))
            saved = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Puts back the saved value, or unsets a variable that had none, so each scope leaves the
    // environment as it found it.
    ~EnvironmentValue() {
        if (saved)
            setenv(name, saved->c_str(), 1);
        else
            unsetenv(name);
    }
    EnvironmentValue(const EnvironmentValue&) = delete;
    EnvironmentValue& operator=(const EnvironmentValue&) = delete;

private:
    // Points at the caller's string, which must outlive the object; the tests pass literals.
    const char* name;
    std::optional<std::string> saved;
};
}  // namespace

TEST(PrivateTempFileTest, TheFolderFollowsTheEnvironment) {
    {
        EnvironmentValue runtime("XDG_RUNTIME_DIR", "/run/user/1234");
        EnvironmentValue tmp("TMPDIR", "/var/tmp");
        EXPECT_EQ(PrivateTempFolder(), "/run/user/1234");
    }
    {
        EnvironmentValue runtime("XDG_RUNTIME_DIR", "");
        EnvironmentValue tmp("TMPDIR", "/var/tmp");
        // An empty XDG_RUNTIME_DIR counts as absent, so TMPDIR is used; with both absent or empty
        // the result is /tmp.
        EXPECT_EQ(PrivateTempFolder(), "/var/tmp");
    }
    {
        EnvironmentValue runtime("XDG_RUNTIME_DIR", nullptr);
        EnvironmentValue tmp("TMPDIR", "");
        EXPECT_EQ(PrivateTempFolder(), "/tmp");
    }
}

TEST(PrivateTempFileTest, ANewFileOnlyWeMayRead) {
    TempDir dir;
    const std::string bytes = "font bytes";
    const std::string path = WritePrivateTempFile(dir.Path(), "kelvane-font-", ".otf", bytes.data(), bytes.size());
    ASSERT_FALSE(path.empty());
    const std::string prefix = dir / "kelvane-font-";
    // Folder plus prefix, then six generated characters, then the four characters of ".otf".
    ASSERT_EQ(path.size(), prefix.size() + 6 + 4);
    EXPECT_EQ(path.substr(0, prefix.size()), prefix);
    EXPECT_EQ(path.substr(path.size() - 4), ".otf");
    struct stat status;
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    // 07777 masks off the file type, leaving only the permission bits, which must be read and
    // write for the owner alone.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    std::string read;
    EXPECT_TRUE(ReadWholeFile(path, read));
    EXPECT_EQ(read, bytes);

    const std::string second = WritePrivateTempFile(dir.Path(), "kelvane-font-", ".otf", bytes.data(), bytes.size());
    // The same arguments twice still give distinct names, so an existing file is never reused.
    EXPECT_NE(second, path);

    EXPECT_TRUE(RemovePrivateTempFile(path));
    EXPECT_NE(stat(path.c_str(), &status), 0);
    // A second removal of the same path reports failure.
    EXPECT_FALSE(RemovePrivateTempFile(path));
}

TEST(PrivateTempFileTest, AFolderThatIsNotThereGivesNoFile) {
    TempDir dir;
    EXPECT_EQ(WritePrivateTempFile(dir / "missing", "x-", ".otf", "x", 1), "");
}

TEST(PrivateTempFileTest, AnEmptyFileIsAFileToo) {
    TempDir dir;
    const std::string path = WritePrivateTempFile(dir.Path(), "empty-", "", nullptr, 0);
    ASSERT_FALSE(path.empty());
    // Seeded with a character so the check shows that ReadWholeFile replaces the contents of its
    // output instead of appending.
    std::string read = "x";
    EXPECT_TRUE(ReadWholeFile(path, read));
    EXPECT_EQ(read, "");
}
