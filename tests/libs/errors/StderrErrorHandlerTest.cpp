/*
 * Tests the error handler that writes reports to stderr and that it is the current handler before
 * any dynamic initialisation runs. A table of cases drives OnFatal, OnAssert and Break with a
 * fixed file and line, then compares the captured stderr text. Fatal reports begin with a banner.
 * After that come the message line when a message is given, then "file(line)", followed by ":
 * expression" when an expression is given. Break writes exactly what an assert would.
 */
#include "libs/errors/StderrErrorHandler.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <string>

namespace kv {

namespace {
// A static object of this program reads the current handler while it is
// constructed: it is set before any constructor runs.
struct EarlyReader {
    // Runs during dynamic initialisation of earlyReader, so it records whatever handler was
    // installed before any constructor of the program ran.
    ErrorHandler* seen = CurrentErrorHandler.load();
};
EarlyReader earlyReader;

enum class Call { Assert, Fatal, Break };

struct ReportCase {
    const char* name;
    Call call;
    const char* expression;
    std::string message;
    std::string expected;
};

// The banner is followed directly by the message with no space or newline between them. An empty
// message drops its line entirely, and a null expression drops the ": expression" part.
const ReportCase kCases[] = {
    {"fatal with message", Call::Fatal, "pMem", "Failed to allocate 8 bytes",
     "** FATAL ERROR **Failed to allocate 8 bytes\nlibs/heap/NewCustom(105): pMem\n"},
    {"fatal without message", Call::Fatal, "pMem", "", "** FATAL ERROR **libs/heap/NewCustom(105): pMem\n"},
    {"fatal without expression", Call::Fatal, nullptr, "gone", "** FATAL ERROR **gone\nlibs/heap/NewCustom(105)\n"},
    {"assert with message", Call::Assert, "x > 0", "bad x", "bad x\nlibs/heap/NewCustom(105): x > 0\n"},
    {"assert bare", Call::Assert, nullptr, "", "libs/heap/NewCustom(105)\n"},
    {"break reports like assert", Call::Break, "y", "stop", "stop\nlibs/heap/NewCustom(105): y\n"},
    {"message kept unchanged", Call::Assert, "e", "100% %s %n", "100% %s %n\nlibs/heap/NewCustom(105): e\n"},
};

// Prints only the case name, so gtest failure output names the case instead of dumping the struct.
void PrintTo(const ReportCase& c, std::ostream* os) {
    *os << c.name;
}

class StderrReportTable : public testing::TestWithParam<ReportCase> {};
}  // namespace

TEST_P(StderrReportTable, Writes) {
    const ReportCase& c = GetParam();
    ErrorHandler& handler = StderrErrorHandler::instance;
    const char* file = "libs/heap/NewCustom";
    testing::internal::CaptureStderr();
    if (c.call == Call::Fatal)
        handler.OnFatal(c.expression, file, 105, 0, c.message);
    else if (c.call == Call::Assert)
        handler.OnAssert(c.expression, file, 105, c.message);
    else
        handler.Break(c.expression, file, 105, c.message);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, StderrReportTable, testing::ValuesIn(kCases), CaseName());

TEST(StderrErrorHandlerTest, IsCurrentFromLoadTime) {
    // Both the value seen at load time and the current value must be the stderr handler, so
    // nothing replaced it in between.
    EXPECT_EQ(earlyReader.seen, &StderrErrorHandler::instance);
    EXPECT_EQ(CurrentErrorHandler.load(), &StderrErrorHandler::instance);
}

}  // namespace kv
