#include "launcher/app/ProgramInfo.h"

#include <gtest/gtest.h>

#include <vector>

namespace kv {

namespace {

using Request = ProgramInfo::Request;

struct RequestCase {
    std::vector<const char*> arguments;  // after the program
    Request request;
};

// Only "--help" (or "-h") or "--version", exactly and alone, is answered
// without starting; everything else is the launcher's to read.
const RequestCase kRequestCases[] = {
    {{"--help"}, Request::Usage},
    {{"-h"}, Request::Usage},
    {{"--version"}, Request::Version},
    {{}, Request::None},
    {{"--help", "x"}, Request::None},
    {{"--version", "--help"}, Request::None},
    {{"--configURI", "--help"}, Request::None},
    {{"-h", "x"}, Request::None},
    {{"-H"}, Request::None},
    {{"--HELP"}, Request::None},
    {{"--help="}, Request::None},
    {{"--versions"}, Request::None},
    {{""}, Request::None},
};

TEST(ProgramInfo, AnswersHelpOrVersionOnlyAsTheOneArgument) {
    for (const RequestCase& c : kRequestCases) {
        std::vector<const char*> argv{"kelvane-launcher"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        const std::string shown = c.arguments.empty() ? "(none)" : c.arguments[0];
        EXPECT_EQ(ProgramInfo::Requested(static_cast<int>(argv.size()), argv.data()), c.request)
            << shown << " in " << c.arguments.size() << " arguments";
    }
}

}  // namespace

}  // namespace kv
