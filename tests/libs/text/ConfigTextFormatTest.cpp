/*
 * Tests FormatConfigText, which fills %s, %d and %u with the given text arguments in order and
 * turns %% into %. Every other sequence, flag, width or length is left as written.
 */
#include "libs/text/ConfigTextFormat.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace kv {

namespace {
struct FormatCase {
    const char* name;
    std::string format;
    std::vector<std::string> args;
    std::string expected;
};

// A braced list is built for each count so the table can hold a vector. Cases with more than three
// arguments pass only the first three.
std::string Format(const FormatCase& c) {
    switch (c.args.size()) {
    case 0: return FormatConfigText(c.format, {});
    case 1: return FormatConfigText(c.format, {c.args[0]});
    case 2: return FormatConfigText(c.format, {c.args[0], c.args[1]});
    default: return FormatConfigText(c.format, {c.args[0], c.args[1], c.args[2]});
    }
}

// Once the arguments run out, the remaining conversions stay as text. An argument's own % signs
// are never read as conversions.
const FormatCase kCases[] = {
    {"PlainText", "plain text", {}, "plain text"},
    {"EmptyFormat", "", {"a"}, ""},
    {"NumberAndText", "Error %d: %s", {"12", "no disk"}, "Error 12: no disk"},
    {"EscapedPercentAfterAnArgument", "%u%%", {"75"}, "75%"},
    {"MissingArgumentStays", "%s and %s", {"one"}, "one and %s"},
    {"NoArguments", "%s", {}, "%s"},
    {"ExtraArgumentIgnored", "%s", {"a", "b"}, "a"},
    {"OtherConversionsStay", "%n%x%p", {"a"}, "%n%x%p"},
    {"FlagsWidthsAndLengthsStay", "%5s|%-d|%ls", {"a"}, "%5s|%-d|%ls"},
    {"PercentAtTheEnd", "end %", {"a"}, "end %"},
    {"PercentAlone", "%", {}, "%"},
    {"EscapedPercentBeforeS", "%%s", {"a"}, "%s"},
    {"EscapedPercentThenArgument", "%%%s", {"a"}, "%a"},
    {"ArgumentIsNotAFormat", "%s", {"100%s %n"}, "100%s %n"},
    {"ThreeArguments", "%d/%u/%s", {"-1", "2", "three"}, "-1/2/three"},
    {"CapitalSStays", "%S%s", {"a"}, "%Sa"},
};

void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << testing::PrintToString(c.format);
}

class ConfigTextFormatTable : public testing::TestWithParam<FormatCase> {};
}  // namespace

TEST_P(ConfigTextFormatTable, Formats) {
    // The format is printed on failure to show which case broke.
    EXPECT_EQ(Format(GetParam()), GetParam().expected) << GetParam().format;
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfigTextFormatTable, testing::ValuesIn(kCases), CaseName());

}  // namespace kv
