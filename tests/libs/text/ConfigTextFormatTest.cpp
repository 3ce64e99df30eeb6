#include "libs/text/ConfigTextFormat.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace kv {

namespace {
struct FormatCase {
    std::string format;
    std::vector<std::string> args;
    std::string expected;
};

std::string Format(const FormatCase& c) {
    switch (c.args.size()) {
    case 0: return FormatConfigText(c.format, {});
    case 1: return FormatConfigText(c.format, {c.args[0]});
    case 2: return FormatConfigText(c.format, {c.args[0], c.args[1]});
    default: return FormatConfigText(c.format, {c.args[0], c.args[1], c.args[2]});
    }
}

const FormatCase kCases[] = {
    {"plain text", {}, "plain text"},
    {"", {"a"}, ""},
    {"Error %d: %s", {"12", "no disk"}, "Error 12: no disk"},
    {"%u%%", {"75"}, "75%"},
    {"%s and %s", {"one"}, "one and %s"},
    {"%s", {}, "%s"},
    {"%s", {"a", "b"}, "a"},
    {"%n%x%p", {"a"}, "%n%x%p"},
    {"%5s|%-d|%ls", {"a"}, "%5s|%-d|%ls"},
    {"end %", {"a"}, "end %"},
    {"%", {}, "%"},
    {"%%s", {"a"}, "%s"},
    {"%%%s", {"a"}, "%a"},
    {"%s", {"100%s %n"}, "100%s %n"},
    {"%d/%u/%s", {"-1", "2", "three"}, "-1/2/three"},
    {"%S%s", {"a"}, "%Sa"},
};

void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << testing::PrintToString(c.format);
}

class ConfigTextFormatTable : public testing::TestWithParam<FormatCase> {};
}  // namespace

TEST_P(ConfigTextFormatTable, Formats) {
    EXPECT_EQ(Format(GetParam()), GetParam().expected) << GetParam().format;
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfigTextFormatTable, testing::ValuesIn(kCases));

}  // namespace kv
