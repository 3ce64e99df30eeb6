// main() of every test program of this folder: GoogleTest with the UI library's
// base set up (its configuration needs it), and its assertions turned into test
// failures.

#include <gtest/gtest.h>
#include <wx/debug.h>
#include <wx/init.h>
#include <wx/string.h>

namespace kv {

namespace {

void FailOnAssertion(const wxString& file, int line, const wxString& function, const wxString& condition,
                     const wxString& message) {
    ADD_FAILURE() << "wx assertion " << file.utf8_string() << ":" << line << " " << function.utf8_string() << ": "
                  << condition.utf8_string() << " " << message.utf8_string();
}

}  // namespace

}  // namespace kv

using namespace kv;

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    wxInitializer base;
    if (!base.IsOk())
        return 1;
    wxSetAssertHandler(FailOnAssertion);
    return RUN_ALL_TESTS();
}
