// The change history as the update dialog's grid shows it.
#include "launcher/update/ChangeLog.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace kv {

namespace {

std::optional<ChangeLog> Read(const std::string& text) {
    // ReadChangeLog takes a byte pointer and a length, so no terminator is needed and an empty
    // string is a zero-length input.
    return ReadChangeLog(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

std::optional<ChangeLog> ReadFixture(const std::string& name) {
    std::string bytes;
    // If the file cannot be read, this records a failure but still parses whatever is in bytes.
    EXPECT_TRUE(ReadWholeFile(std::string(KV_TEST_DATA_DIR) + "/update/" + name, bytes)) << name;
    return Read(bytes);
}

// rowCount counts every element of the top-level array, while rows keeps only the elements that
// become grid rows. In the missing-changes fixture that is 3 elements but 2 rows.
TEST(ChangeLog, FixturesGiveTheirRows) {
    const struct {
        const char* file;
        size_t rowCount;
        std::vector<ChangeLogRow> rows;
    } cases[] = {
        {"changelog-valid.json",
         2,
         {{"2.2.5", "2026-11-30", "Faster start\nFixed the progress bar"}, {"2.2.4", "2026-10-02", "Options dialog"}}},
        // The second object has no "changes": three rows, the last one empty.
        {"changelog-missing-changes.json", 3, {{"2.2.6", "2026-12-01", "First"}, {"2.2.4", "2026-10-02", "Third"}}},
        // UTF-8 whatever the locale, and a comment line.
        {"changelog-non-ascii.json",
         1,
         {{"2.2.5", "30.11.2026", "Übersetzung verbessert\nCorreção da barra de progresso\n日本語"}}},
        {"changelog-long-date.json",
         1,
         {{"2.2.5", std::string(500, '9'), "A date from the network that is far too long"}}},
    };
    for (const auto& c : cases) {
        const std::optional<ChangeLog> log = ReadFixture(c.file);
        ASSERT_TRUE(log) << c.file;
        EXPECT_EQ(log->rowCount, c.rowCount) << c.file;
        ASSERT_EQ(log->rows.size(), c.rows.size()) << c.file;
        for (size_t i = 0; i < c.rows.size(); ++i) {
            EXPECT_EQ(log->rows[i].version, c.rows[i].version) << c.file;
            EXPECT_EQ(log->rows[i].date, c.rows[i].date) << c.file;
            EXPECT_EQ(log->rows[i].changes, c.rows[i].changes) << c.file;
        }
    }
}

TEST(ChangeLog, UnreadableDocumentsGiveNone) {
    // Each of these must yield no log at all, not an empty one: empty input, a top-level value
    // that is not an array, truncated JSON, bytes that are not UTF-8, and text after the array.
    const std::string cases[] = {
        "",
        "{\"version\": \"2.2.5\", \"changes\": []}",  // not an array
        "\"text\"",
        "[1, 2",
        std::string("[\"\xff\xfe\"]"),  // not UTF-8
        "[] trailing",
    };
    for (const std::string& text : cases)
        EXPECT_FALSE(Read(text)) << text;
    EXPECT_FALSE(ReadFixture("changelog-invalid.json"));
    // Over the limit, even when it would parse.
    std::string big = "[" + std::string(kMaxChangeLogBytes, ' ') + "]";
    EXPECT_FALSE(Read(big));
}

TEST(ChangeLog, ElementsThatDescribeNoVersionArePassedOverAndOtherValuesShowAsJson) {
    const std::optional<ChangeLog> log = Read(
        "[3, \"x\", {\"changes\": \"not a list\"}, {\"changes\": [\"only changes\", 7, null]},"
        " {\"version\": 225, \"date\": {\"d\": 1}, \"changes\": []}]");
    ASSERT_TRUE(log);
    // Of the five elements, only the two whose "changes" is an array become rows. A missing
    // version or date shows as "null", any other non-string value shows as compact JSON, and the
    // items of "changes" are joined with newlines.
    EXPECT_EQ(log->rowCount, 5u);
    ASSERT_EQ(log->rows.size(), 2u);
    EXPECT_EQ(log->rows[0].version, "null");
    EXPECT_EQ(log->rows[0].date, "null");
    EXPECT_EQ(log->rows[0].changes, "only changes\n7\nnull");
    EXPECT_EQ(log->rows[1].version, "225");
    EXPECT_EQ(log->rows[1].date, "{\"d\":1}");
    EXPECT_EQ(log->rows[1].changes, "");
}

// Nesting far beyond any change history is refused whole, without a crash,
// wherever it sits; nesting within the limit still shows as JSON text.
TEST(ChangeLog, DeepNestingIsRefusedAndShallowNestingShows) {
    // nested(n) is n opening brackets followed by n closing ones, an array n levels deep;
    // nested(2) is "[[]]".
    const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    const std::string deep = nested(100000);
    EXPECT_FALSE(Read(deep));
    EXPECT_FALSE(Read("[{\"version\": " + deep + ", \"changes\": []}]"));
    // The outer array, the object and the "changes" array take three levels. So kMaxChangeLogDepth
    // - 2 more levels is one over the limit, and kMaxChangeLogDepth - 3 lands exactly on it.
    EXPECT_FALSE(Read("[{\"changes\": [" + nested(kMaxChangeLogDepth - 2) + "]}]")) << "one level too deep";

    const std::optional<ChangeLog> log = Read("[{\"changes\": [" + nested(kMaxChangeLogDepth - 3) + "]}]");
    ASSERT_TRUE(log);
    ASSERT_EQ(log->rows.size(), 1u);
    EXPECT_EQ(log->rows[0].changes, nested(kMaxChangeLogDepth - 3));
}

TEST(ChangeLog, CellTextIsBoundedAndLongWordsGetPlacesToBreak) {
    const std::string run(kLongestUnbrokenRun, 'x');
    // The three bytes are the UTF-8 encoding of the ellipsis that marks a cut.
    const std::string cut = "\xE2\x80\xA6";
    const struct {
        std::string text;
        size_t maxChars, maxLineChars;
        std::string shown;
    } cases[] = {
        {"2.2.5", 40, 40, "2.2.5"},
        {std::string(500, '9'), 40, 40, std::string(40, '9') + cut},
        {run + run + "yz", 1000, 1000, run + "\n" + run + "\nyz"},
        {run + " " + run + "\n" + run, 1000, 1000, run + " " + run + "\n" + run},
        {"abcd\nef\nghijk", 1000, 3, "abc" + cut + "\nef\nghi" + cut},
        {"abcd\nef", 6, 1000, "abcd\ne" + cut},
        // Characters, not bytes: a cut never splits one.
        {std::string(50 * 2, '\0'), 0, 0, cut},
    };
    // A newline counts as a character. "abcd\nef" with a limit of 6 keeps "abcd\ne" and adds the
    // ellipsis, and each line longer than maxLineChars is cut on its own. Runs longer than
    // kLongestUnbrokenRun get a newline after each full run.
    for (const auto& c : cases)
        EXPECT_EQ(CellText(c.text, c.maxChars, c.maxLineChars), c.shown) << c.text.substr(0, 80);
    std::string accents;
    for (int i = 0; i < 50; ++i)
        accents += "\xC3\xA9";  // é
    // The 50 two-byte characters are 100 bytes; cutting at 40 characters keeps 80 bytes, never
    // half a character.
    EXPECT_EQ(CellText(accents, 40, 40), accents.substr(0, 80) + cut);
    // A word of a million characters shows only what a line may hold.
    const std::string shown = CellText(std::string(1000000, 'w'), kMaxChangesChars, kMaxChangeLineChars);
    // One newline falls after each full run inside the kept line. With a line limit of 10 and runs
    // of 4, that gives 10 characters, (10 - 1) / 4 = 2 newlines and then the 3 ellipsis bytes.
    EXPECT_EQ(shown.size(), kMaxChangeLineChars + (kMaxChangeLineChars - 1) / kLongestUnbrokenRun + cut.size());
}

TEST(ChangeLog, CommentsColumnFillsTheRestButNeverGoesBelowItsMinimum) {
    // The width is 531 less the two other widths, so 80 and 60 leave 391. It never drops below
    // kMinCommentsWidth, and the exact boundary also gives the minimum.
    EXPECT_EQ(CommentsColumnWidth(80, 60), 531 - 80 - 60);
    EXPECT_EQ(CommentsColumnWidth(5000, 60), kMinCommentsWidth);
    EXPECT_EQ(CommentsColumnWidth(531 - 60 - kMinCommentsWidth, 60), kMinCommentsWidth);
}

}  // namespace

}  // namespace kv
