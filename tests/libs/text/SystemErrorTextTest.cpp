/*
 * Tests FormatSystemError and FormatErrno. For small codes, FormatSystemError writes "Error (n)"
 * followed by the message, or just "Error (n)" when there is none. For large codes it writes the
 * message alone. FormatErrno writes the C runtime's text for an errno value, or "Error (n)" when
 * there is none.
 */
#include "libs/text/SystemErrorText.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace kv {

TEST(SystemErrorTextTest, SmallCodeGetsNumberAndText) {
    std::string out;
    FormatSystemError(5, out);
    EXPECT_EQ(out, "Error (5) Access is denied.");
}

TEST(SystemErrorTextTest, SmallCodeWithoutTextGetsTheNumberAlone) {
    std::string out;
    FormatSystemError(250, out);
    EXPECT_EQ(out, "Error (250)");
}

TEST(SystemErrorTextTest, LargeCodeGetsTheTextAlone) {
    std::string out;
    FormatSystemError(1157, out);
    EXPECT_EQ(out, "One of the library files needed to run this application cannot be found.");
}

TEST(SystemErrorTextTest, LargeCodeWithoutTextLeavesTheOutputAlone) {
    std::string out;
    // A large code with no message leaves the output empty.
    FormatSystemError(0xDEADBEEF, out);
    EXPECT_EQ(out, "");
    FormatSystemError(7777, out);
    EXPECT_EQ(out, "");
}

TEST(SystemErrorTextTest, DllNotFoundNamesADll) {
    std::string out;
    // The output must contain no % sign and must say that a dll was not found.
    FormatSystemError(0xC0000135, out);
    EXPECT_EQ(out.find("%"), std::string::npos);
    EXPECT_NE(out.find("because a dll was not found"), std::string::npos) << out;
}

TEST(SystemErrorTextTest, ErrnoGivesTheCRuntimeText) {
    // The old content is replaced, not appended to.
    std::string out = "old";
    FormatErrno(ENOENT, out);
    EXPECT_EQ(out, "No such file or directory");
    FormatErrno(EINVAL, out);
    EXPECT_EQ(out, "Invalid argument");
}

TEST(SystemErrorTextTest, ErrnoWithoutATextGetsTheNumber) {
    std::string out;
    FormatErrno(99999, out);
    EXPECT_EQ(out, "Error (99999)");
    // Negative values are printed with their sign.
    FormatErrno(-3, out);
    EXPECT_EQ(out, "Error (-3)");
}

}  // namespace kv
