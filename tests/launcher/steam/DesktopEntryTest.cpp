#include "launcher/steam/DesktopEntry.h"

#include <gtest/gtest.h>

namespace kv {

namespace {

struct QuoteCase {
    const char* argument;
    const char* quoted;  // as it stands in the file
};

// Each special character is escaped for the Exec quoting, and that backslash
// is escaped again for the key file's string value.
const QuoteCase kQuoteCases[] = {
    {"/opt/kelvane/kelvane-launcher", R"("/opt/kelvane/kelvane-launcher")"},
    {"/home/a b/launcher", R"("/home/a b/launcher")"},
    {"/home/$USER/launcher", R"("/home/\\$USER/launcher")"},
    {"/home/say \"hi\"/l", R"("/home/say \\"hi\\"/l")"},
    {"/home/back\\slash/l", R"("/home/back\\\\slash/l")"},
    {"/home/`id`/l", R"("/home/\\`id\\`/l")"},
    {"/home/it's;&|<>*?#()~/l", R"("/home/it's;&|<>*?#()~/l")"},
    {"/home/ünïcode/l", R"("/home/ünïcode/l")"},
};

TEST(DesktopEntry, QuotesExecArgumentsAsTheTableSays) {
    for (const QuoteCase& c : kQuoteCases)
        EXPECT_EQ(QuoteDesktopExecArgument(c.argument), c.quoted) << c.argument;
}

struct SafeCase {
    std::string path;
    bool safe;
};

TEST(DesktopEntry, RefusesPathsTheDesktopCannotRunSafely) {
    const SafeCase cases[] = {
        {"/home/a b/$x/\"q\"/l", true},
        {"/home/100%/l", false},  // a field code where none is meant
        {"/home/a\nb/l", false},
        {"/home/a\tb/l", false},
        {std::string("/home/a\x7f") + "/l", false},
        {"/home/\xff\xfe/l", false},  // not UTF-8
        {"", false},
    };
    for (const SafeCase& c : cases)
        EXPECT_EQ(DesktopExecSafe(c.path), c.safe) << c.path;
}

TEST(DesktopEntry, NamesBothSchemesAndPassesTheLinkAfterTheOption) {
    const std::string text = DesktopEntryText("/opt/a b/kelvane-launcher");
    EXPECT_TRUE(text.starts_with("[Desktop Entry]\n"));
    EXPECT_NE(text.find("\nExec=\"/opt/a b/kelvane-launcher\" --configURI %u\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nMimeType=x-scheme-handler/kv-launch;x-scheme-handler/kv-launchs;\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("\nType=Application\n"), std::string::npos);
}

}  // namespace

}  // namespace kv
