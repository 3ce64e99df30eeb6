/*
 * Checks the box text FatalErrorText builds from a PendingError and the single standard-error line
 * FatalErrorLine makes from that text. Expected system and errno texts come from the same
 * formatters, so the cases do not depend on the system's wording.
 */
#include "launcher/app/FatalErrorText.h"

#include "libs/text/SystemErrorText.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace kv {

namespace {

std::string SystemText(uint32_t code) {
    std::string text;
    FormatSystemError(code, text);
    return text;
}

std::string ErrnoText(int error) {
    std::string text;
    FormatErrno(error, text);
    return text;
}

struct FatalTextCase {
    uint32_t code;
    int32_t subCode;
    ErrorPair pair;
    const char* path;
    const char* checkSecurity;
    std::string expected;
};

TEST(PendingError, FormatsTheBoxTextAsTheTableSays) {
    // 0xC0000005 prints as hex c0000005, while 0xBFFFFFFF, just below 0xC0000000, prints as
    // decimal 3221225471. A subCode of 0 is left out and -5 is kept. For {EACCES,5} the system
    // code 5 supplies the text, and with an empty path no check line follows. In the check text
    // only the first %s takes the path, %% becomes %, other specifiers stay literal, and "/p%s" is
    // inserted as it is.
    const FatalTextCase cases[] = {
        {3, 1, {}, "", "", "Msg (3,1)"},
        {7, 0, {}, "", "", "Msg (7)"},
        {6, -5, {}, "", "", "Msg (6,-5)"},
        {0xC0000005u, 2, {}, "", "", "Msg (c0000005,2)"},
        {0xC0000000u, 0, {}, "", "", "Msg (c0000000)"},
        {0xBFFFFFFFu, 0, {}, "", "", "Msg (3221225471)"},
        {5, 0, ErrorPair::System(5), "/data/x", "Check %s please",
         "Msg (5)\n\n" + SystemText(5) + "\n\nCheck /data/x please"},
        {19, 0, ErrorPair::FromErrno(ENOTDIR), "/c", "zel_check_security",
         "Msg (19)\n\n" + ErrnoText(ENOTDIR) + "\n\nzel_check_security"},
        {19, 0, {EACCES, 5}, "", "unused %s", "Msg (19)\n\n" + SystemText(5)},
        // configuration texts are never printf formats
        {19, 0, {}, "/p", "%n%s%s", "Msg (19)\n\n%n/p%s"},
        {19, 0, {}, "/p%s", "%x %5s %% %s %d", "Msg (19)\n\n%x %5s % /p%s %d"},
    };
    for (const FatalTextCase& c : cases) {
        PendingError record;
        record.fatalCode = static_cast<FatalCode>(c.code);
        record.subCode = c.subCode;
        record.errorPair = c.pair;
        record.detailPath = c.path;
        // The code and subCode in the message identify which row failed.
        EXPECT_EQ(FatalErrorText(record, "Msg", c.checkSecurity), c.expected) << c.code << "," << c.subCode;
    }
}

TEST(PendingError, MessageTextIsNeverAFormat) {
    PendingError record;
    record.fatalCode = FatalCode::InvalidConfigDocument;
    record.subCode = 2;
    // InvalidConfigDocument appears as 4, and the message is copied verbatim even though it looks
    // like a format.
    EXPECT_EQ(FatalErrorText(record, "%n%s%s", ""), "%n%s%s (4,2)");
}

// The line on the standard error is the box's text on one line, and the
// system's error the box does not name; the configuration's texts cannot
// steer the terminal.
TEST(PendingError, StandardErrorLineIsTheBoxTextOnOneLine) {
    // Line breaks become single spaces, and blank lines and \r are dropped. ESC, DEL and the
    // two-byte U+009B each become one "?", a tab becomes a space, and é is kept. A positive
    // causeErrno adds ": " and its text, while -1 and 0 add nothing.
    const struct {
        const char* what;
        std::string boxText;
        int32_t causeErrno;
        std::string expected;
    } cases[] = {
        {"one line", "Invalid --configURI setting (3,1)", 0, "kelvane-launcher: Invalid --configURI setting (3,1)\n"},
        {"lines joined, the cause after them", "Loading failed.\nCheck your firewall. (7,7)", ECONNREFUSED,
         "kelvane-launcher: Loading failed. Check your firewall. (7,7): " + ErrnoText(ECONNREFUSED) + "\n"},
        {"empty lines left out", "Msg (5)\n\nAccess denied.\r\n\r\nCheck /data/x\n", 0,
         "kelvane-launcher: Msg (5) Access denied. Check /data/x\n"},
        {"control characters",
         "A\x1b[2JB\tC\x7f\xc2\x9b"
         "D \xc3\xa9 (4,1)",
         0, "kelvane-launcher: A?[2JB C??D \xc3\xa9 (4,1)\n"},
        {"no cause for a negative number", "Msg (7,7)", -1, "kelvane-launcher: Msg (7,7)\n"},
    };
    for (const auto& c : cases) {
        PendingError record;
        record.causeErrno = c.causeErrno;
        // Only causeErrno is set; the rest of the record keeps its defaults.
        EXPECT_EQ(FatalErrorLine(record, c.boxText), c.expected) << c.what;
    }
}

}  // namespace

}  // namespace kv
