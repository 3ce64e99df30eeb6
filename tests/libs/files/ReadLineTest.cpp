/*
 * Tests ReadLine, which reads one line per call from a file descriptor into a string. It returns
 * false at end of file or on a read error. ReadAllLines writes each case's content to a file in a
 * temporary folder and collects lines until ReadLine returns false. The cases cover LF, CR LF and
 * lone CR line ends, a line longer than one read, and line ends at the edge of a 1024-byte block.
 */
#include "libs/files/ReadLine.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "libs/files/File.h"
#include "support/TempDir.h"

namespace kv {

namespace {

// Returns every line ReadLine yields for content. It then checks that another call past the end
// still returns false and empties line, so a caller looping until false never keeps a stale last
// line.
std::vector<std::string> ReadAllLines(const std::string& content) {
    TempDir dir;
    std::string path = dir / "lines.txt";
    EXPECT_TRUE(WriteWholeFile(path, content));
    File file(path, kOpenReadOnly);
    EXPECT_TRUE(file.IsOpen());
    std::vector<std::string> lines;
    std::string line;
    while (ReadLine(file.descriptor, line))
        lines.push_back(line);
    // At the end of the file, a further call still finds nothing.
    EXPECT_FALSE(ReadLine(file.descriptor, line));
    EXPECT_EQ(line, "");
    return lines;
}

struct ReadLineCase {
    const char* name;
    std::string content;
    std::vector<std::string> lines;
};

// The 3000-byte line is longer than one 1024-byte block, so it spans several reads. The 1023-byte
// block puts a CR at offset 1023 and the following LF at 1024. A CR LF split across two reads must
// still count as one line end, and a CR alone at that spot must not swallow the next byte.
std::vector<ReadLineCase> Cases() {
    const std::string longLine(3000, 'x');
    const std::string block(1023, 'a');  // puts the next byte at offset 1023
    return {
        {"empty file", "", {}},
        {"CR LF", "a\r\nb", {"a", "b"}},
        {"lone CR", "a\rb", {"a", "b"}},
        {"LF", "a\nb\n", {"a", "b"}},
        {"empty line between LFs", "a\n\nb", {"a", "", "b"}},
        {"CR CR is two line ends", "a\r\rb", {"a", "", "b"}},
        {"LF CR is two line ends", "a\n\rb", {"a", "", "b"}},
        {"trailing CR", "a\r", {"a"}},
        {"long line without line end comes whole", longLine, {longLine}},
        {"long line with line end", longLine + "\r\nz", {longLine, "z"}},
        {"CR LF across the 1024-byte block", block + "\r\nnext", {block, "next"}},
        {"CR at block end before other text", block + "\rnext", {block, "next"}},
        {"line end exactly at block end", std::string(1024, 'b') + "\nc", {std::string(1024, 'b'), "c"}},
        {"bytes of any value", std::string("\0\xff=\x80", 4) + "\n", {std::string("\0\xff=\x80", 4)}},
    };
}

TEST(ReadLineTest, SplitsAtEveryKindOfLineEnd) {
    for (const ReadLineCase& c : Cases())
        EXPECT_EQ(ReadAllLines(c.content), c.lines) << c.name;
}

// After 1023 bytes plus CR LF, the file offset must be 1023 + 2 = 1025. Whoever reads the
// descriptor next then starts exactly at "rest".
TEST(ReadLineTest, LeavesPositionJustAfterTheLineEnd) {
    TempDir dir;
    std::string path = dir / "pos.txt";
    ASSERT_TRUE(WriteWholeFile(path, std::string(1023, 'q') + "\r\nrest"));
    File file(path, kOpenReadOnly);
    std::string line;
    ASSERT_TRUE(ReadLine(file.descriptor, line));
    EXPECT_EQ(lseek(file.descriptor, 0, SEEK_CUR), 1025);
}

// A read on an invalid descriptor fails: the result is false, and the old content of line is
// cleared.
TEST(ReadLineTest, ReadErrorEndsReading) {
    std::string line = "old";
    EXPECT_FALSE(ReadLine(-1, line));
    EXPECT_EQ(line, "");
}

}  // namespace

}  // namespace kv
