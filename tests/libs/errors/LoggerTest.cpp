/*
 * Tests the logging pieces from the outside: the console sink's colouring per level, the thread
 * prefix, and the shared Logger that sends each line through the prefix callback to the console
 * and to any added sinks. Logger::Instance() is one object for the whole program, so each Logger
 * test installs its own prefixCallback before logging rather than relying on what an earlier test
 * left. Console output is checked by capturing stdout around a single write.
 */
#include "libs/errors/ConsoleLogSink.h"
#include "libs/errors/LogPrefix.h"
#include "libs/errors/Logger.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace kv {

namespace {
struct SinkCase {
    uint32_t level;
    std::string expected;
};

// Levels 1 and 2 share one colour sequence, 3 and 4 another, and 5 and 0 a third. Level 8 is
// written with no escape sequences at all. Every coloured line closes with the same trailing
// sequence before the newline.
const SinkCase kSinkCases[] = {
    {1, "\33[31mtext\33[39m\n"},
    {2, "\33[31mtext\33[39m\n"},
    {3, "\33[33mtext\33[39m\n"},
    {4, "\33[33mtext\33[39m\n"},
    {5, "\33[32mtext\33[39m\n"},
    {0, "\33[32mtext\33[39m\n"},
    {8, "text\n"},
};

class ConsoleLogSinkTable : public testing::TestWithParam<SinkCase> {};

// Records each write as "level:text" on its own line, so a test can check both the level and the
// exact text a sink received.
struct RecordingSink : LogSink {
    void Write(std::string_view text, uint32_t level) override {
        lines += std::to_string(level) + ":" + std::string(text) + "\n";
    }
    std::string lines;
};

// Starts from "x" so the result shows that AppendLogPrefix adds to the string instead of replacing
// it.
std::string Prefix(std::string_view name, uint64_t id) {
    std::string out = "x";
    AppendLogPrefix(out, name, id);
    return out;
}
}  // namespace

TEST_P(ConsoleLogSinkTable, ColoursByLevel) {
    ConsoleLogSink sink;
    testing::internal::CaptureStdout();
    sink.Write("text", GetParam().level);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Levels, ConsoleLogSinkTable, testing::ValuesIn(kSinkCases),
                         [](const testing::TestParamInfo<SinkCase>& info) {
                             return "Level" + std::to_string(info.param.level);
                         });

TEST(LogPrefixTest, NamedThreadsShowTheirNameOthersTheirId) {
    // Ids are upper-case hex padded to at least four digits: 0x1a gives "001A" and 0 gives "0000".
    // A longer id such as 0xabcde keeps all five digits and is not cut.
    EXPECT_EQ(Prefix("", 0x1a), "x[001A]");
    EXPECT_EQ(Prefix("", 0), "x[0000]");
    EXPECT_EQ(Prefix("", 0xabcde), "x[ABCDE]");
    // A non-empty name wins over the id, which is then not shown at all.
    EXPECT_EQ(Prefix("Download", 0x1a), "x[Download]");
}

TEST(LogPrefixTest, UsesTheInstalledThreadIdentity) {
    // The installed source gives both a name and the id 7, but only the name appears, following
    // the same rule as AppendLogPrefix.
    SetLogThreadIdentitySource([] { return LogThreadIdentity{"WaitForClient", 7}; });
    std::string out;
    FormatLogPrefix(out);
    EXPECT_EQ(out, "[WaitForClient]");
    // Passing nullptr removes the source. The prefix then comes from the kernel thread id with no
    // name. Resetting here also keeps the source from leaking into other tests.
    SetLogThreadIdentitySource(nullptr);
    out.clear();
    FormatLogPrefix(out);
    std::string expected;
    AppendLogPrefix(expected, "", static_cast<uint64_t>(gettid()));
    EXPECT_EQ(out, expected);
}

TEST(LoggerTest, IsOneObjectWritingToTheConsole) {
    Logger& logger = Logger::Instance();
    EXPECT_EQ(&logger, &Logger::Instance());
    logger.prefixCallback = [](std::string& out) { out += "[main]"; };
    testing::internal::CaptureStdout();
    // Level 8 is the uncoloured level, so the captured text is exactly the prefix, one space, the
    // message and a newline.
    logger.Log(8, "started");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[main] started\n");
}

TEST(LoggerTest, WritesToEveryAddedSink) {
    auto sink = std::make_shared<RecordingSink>();
    Logger& logger = Logger::Instance();
    logger.prefixCallback = [](std::string& out) { out += "[T]"; };
    // The test adds the sink to the shared Logger and does not remove it afterwards.
    logger.AddSink(sink);
    testing::internal::CaptureStdout();
    logger.Log(2, "failed");
    std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(sink->lines, "2:[T] failed\n");
    // The same line reaches both outputs. The added sink gets plain text with its level, while the
    // console wraps it in the colour for level 2.
    EXPECT_EQ(console, "\33[31m[T] failed\33[39m\n");
}

}  // namespace kv
