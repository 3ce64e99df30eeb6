/*
 * Checks, each on a table of inputs, the rules behind client-file downloads. These cover how an
 * expected CRC in text becomes a 32-bit value and how a download URL is built and escaped. They
 * also cover which codebases count as on a given domain, which file names are safe to save, and
 * which names are symbol files. Each case prints its input on failure, so one run reports every
 * mismatch.
 */
#include "launcher/clientfiles/ClientFileRules.h"

#include <gtest/gtest.h>

#include <string>

namespace kv {

namespace {

// Signed and unsigned texts of the same bits agree: "-1" and "4294967295" both give 0xFFFFFFFF.
// Leading space and '+' are taken and trailing junk is ignored. Hex is not read, and only the low
// 32 bits are kept, so "4294967296" gives 0.
TEST(ClientFileRulesTest, CrcTextForms) {
    const struct {
        const char* text;
        uint32_t crc;
    } cases[] = {
        {"-1", 0xFFFFFFFFu},
        {"4294967295", 0xFFFFFFFFu},
        {"", 0},
        {"0", 0},
        {"123", 123},
        {"  +123abc", 123},
        {"-2", 0xFFFFFFFEu},
        {"abc", 0},
        {"0x10", 0},
        {"4294967296", 0},
        {"2147483648", 0x80000000u},
        {"-2147483648", 0x80000000u},
        {"99999999999999999999", 0xFFFFFFFFu},  // saturates as strtoll does
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseExpectedCrc(c.text), c.crc) << '"' << c.text << '"';
}

// Since both texts parse to one value, the URL prints the crc unsigned either way, as
// crc=4294967295.
TEST(ClientFileRulesTest, BothCrcFormsGiveTheSameUrl) {
    const std::string expected = "http://cdn.corvell.com/client?binaryType=2&fileName=game.exe&crc=4294967295";
    EXPECT_EQ(ClientFileUrl("http://cdn.corvell.com/", 2, "game.exe", ParseExpectedCrc("-1")), expected);
    EXPECT_EQ(ClientFileUrl("http://cdn.corvell.com/", 2, "game.exe", ParseExpectedCrc("4294967295")), expected);
}

TEST(ClientFileRulesTest, NamesAreEscapedInTheUrl) {
    // Space, '&', '=', '#' and '%' are percent-escaped, so a name cannot add or end query fields,
    // while '/' stays. Non-ASCII bytes are escaped one by one, so é becomes %C3%A9.
    EXPECT_EQ(ClientFileUrl("https://corvell.com/", 6, "bin/a b&crc=1#x%.dll", 7),
              "https://corvell.com/client?binaryType=6&fileName=bin/a%20b%26crc%3D1%23x%25.dll&crc=7");
    EXPECT_EQ(ClientFileUrl("https://corvell.com/", 6, "d\xC3\xA9j\xC3\xA0.pak", 7),
              "https://corvell.com/client?binaryType=6&fileName=d%C3%A9j%C3%A0.pak&crc=7");
}

// Only lower-case http or https is accepted. The host is the bare domain or one subdomain label of
// letters, digits or hyphens. A port must be non-empty, and the path must begin with '/'. User
// info, a leading space, two labels, an underscore or an upper-case domain are refused.
TEST(ClientFileRulesTest, CodebaseOnTheMakersDomain) {
    const struct {
        const char* codebase;
        bool accepted;
    } cases[] = {
        {"http://corvell.com/", true},
        {"https://corvell.com/", true},
        {"https://cdn.corvell.com/files/", true},
        {"https://cdn-1.corvell.com:8443/files/", true},
        {"http://corvell.com:80/", true},
        {"http://corvell.corvell.com/", true},
        {"http://cdn.corvell.com.corvell.com/", false},
        {"http://cdn_1.corvell.com/", false},
        {"HTTP://corvell.com/", false},
        {"Https://corvell.com/", false},
        {"http://CORVELL.com/", false},
        {"http://evilcorvell.com/", false},
        {"http://corvellxcom/", false},
        {"http://cdn.corvellxcom/", false},
        {"http://corvell.com.evil.net/", false},
        {"http://corvell.com", false},
        {"http://corvell.com:/", false},
        {"http://corvell.com:80@evil.net/", false},
        {"http://corvell.com@evil.net/", false},
        {"http://.corvell.com/", false},
        {"http://a.b.corvell.com/", false},
        {"ftp://corvell.com/", false},
        {" http://corvell.com/", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsCodebaseOnDomain(c.codebase, "corvell.com"), c.accepted) << c.codebase;
}

// The domain is matched by name, so an IP address for the same host fails, and an empty domain
// accepts nothing.
TEST(ClientFileRulesTest, DevelopmentDomainIsLocalhost) {
    EXPECT_TRUE(IsCodebaseOnDomain("http://localhost:41234/", "localhost"));
    EXPECT_FALSE(IsCodebaseOnDomain("http://127.0.0.1:41234/", "localhost"));
    EXPECT_FALSE(IsCodebaseOnDomain("http://localhostile.net/", "localhost"));
    EXPECT_FALSE(IsCodebaseOnDomain("http://anything/", ""));
}

// A safe name is non-empty and relative, uses forward slashes only, has no NUL, and has no empty,
// "." or ".." component. ".." inside a component, as in "x..y", is allowed, and a 1025-byte name
// is refused.
TEST(ClientFileRulesTest, HostileNames) {
    const struct {
        std::string name;
        bool safe;
    } cases[] = {
        {"client.exe", true},
        {"bin/data.pak", true},
        {"a b.dll", true},
        {"x..y", true},
        {"..x", true},
        {"", false},
        {".", false},
        {"..", false},
        {"../x", false},
        {"./x", false},
        {"a/../../x", false},
        {"a/..", false},
        {"/etc/passwd", false},
        {"\\evil", false},
        {"a\\..\\..\\x", false},
        {"a//b", false},
        {"a/", false},
        {std::string("a\0b", 3), false},
        {std::string(1025, 'a'), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSafeClientFileName(c.name), c.safe) << c.name;
}

// Only an exact lower-case ".pdb" ending counts, so the bare ".pdb" is a symbol file while "pdb"
// and ".PDB" are not.
TEST(ClientFileRulesTest, SymbolFilesEndInLowerCasePdb) {
    EXPECT_TRUE(IsSymbolFileName("/x/client.pdb"));
    EXPECT_TRUE(IsSymbolFileName(".pdb"));
    EXPECT_FALSE(IsSymbolFileName("/x/client.PDB"));
    EXPECT_FALSE(IsSymbolFileName("/x/client.pdb.exe"));
    EXPECT_FALSE(IsSymbolFileName("pdb"));
}

}  // namespace

}  // namespace kv
