/*
 * Tests the path-string helpers, which treat only "/" as a separator and never touch the disk.
 * JoinPath and AppendPath add a slash only when the left side is non-empty and does not already
 * end in one. ParentPath keeps the text before the last slash, except that a root slash is kept.
 * IsPlainAbsolutePath and IsPathInside compare whole names, with case significant.
 */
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
        // AppendPath returns the same string it changed, so calls can be chained.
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
    // Every absolute path ends this walk with "/" and then "", so the loop always stops.
    EXPECT_EQ(seen, (std::vector<std::string>{"/x/y", "/x", "/", ""}));
}

TEST(PathTest, PlainAbsolutePathsHaveNoDotNames) {
    const std::pair<const char*, bool> cases[] = {
        {"/a/b", true},     {"/", true},       {"/a/..b/c.", true}, {"", false},    {"a/b", false},
        {"/a/../b", false}, {"/a/./b", false}, {"/a/..", false},    {"/..", false}, {"//a//b/", true},
    };
    for (const auto& [path, plain] : cases)
        EXPECT_EQ(IsPlainAbsolutePath(path), plain) << path;
}

TEST(PathTest, InsideComparesWholeNamesAndCase) {
    struct Case {
        const char* path;
        const char* folder;
        bool inside;
    };
    const Case cases[] = {
        {"/a/b", "/a/b", true},    {"/a/b/c", "/a/b", true}, {"/a/b/c", "/a/b/", true}, {"/a/bc", "/a/b", false},
        {"/A/b/c", "/a/b", false}, {"/a", "/a/b", false},    {"/x", "/", true},         {"/a/b", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsPathInside(c.path, c.folder), c.inside) << c.path << " in " << c.folder;
}

}  // namespace

}  // namespace kv
