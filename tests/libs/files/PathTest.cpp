#include "libs/files/Path.h"

#include <gtest/gtest.h>

namespace kv {

namespace {

struct JoinCase {
    const char* left;
    const char* right;
    const char* joined;
};

const JoinCase kJoinCases[] = {
    {"", "x", "x"},
    {"/a", "x", "/a/x"},
    {"/a/", "x", "/a/x"},
    {"a", "", "a/"},
    {"", "", ""},
    {"/", "etc", "/etc"},
    // "\" and ":" are ordinary characters of a name on Linux.
    {"C:\\a\\", "x", "C:\\a\\/x"},
    {"C:", "x", "C:/x"},
};

TEST(PathTest, JoinAndAppendInsertSlashOnlyWhenMissing) {
    for (const JoinCase& c : kJoinCases) {
        EXPECT_EQ(JoinPath(c.left, c.right), c.joined) << c.left << " + " << c.right;
        std::string appended = c.left;
        EXPECT_EQ(&AppendPath(appended, c.right), &appended);
        EXPECT_EQ(appended, c.joined) << c.left << " + " << c.right;
    }
}

struct ParentCase {
    const char* path;
    const char* parent;
};

const ParentCase kParentCases[] = {
    {"/a/b", "/a"},
    {"/a/b/", "/a/b"},
    {"a/b", "a"},
    {"/abc", "/"},
    {"/", ""},
    {"", ""},
    {"abc", ""},
    {"a/", "a"},
    {"//x", "/"},
    // Backslashes and colons do not split names.
    {"C:\\a\\b", ""},
    {"C:", ""},
    {"/home/C:\\x", "/home"},
    {"/a:b/c\\d", "/a:b"},
};

TEST(PathTest, ParentIsTextBeforeLastSlashWithRootKept) {
    for (const ParentCase& c : kParentCases)
        EXPECT_EQ(ParentPath(c.path), c.parent) << "path: " << c.path;
}

TEST(PathTest, WalkingUpAnAbsolutePathEndsAtRootThenEmpty) {
    std::string path = "/x/y/z";
    std::vector<std::string> seen;
    while (!path.empty()) {
        path = ParentPath(path);
        seen.push_back(path);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"/x/y", "/x", "/", ""}));
}

}  // namespace

}  // namespace kv
