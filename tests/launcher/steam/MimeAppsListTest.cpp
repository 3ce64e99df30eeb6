/*
 * Checks MergeDefaultApplications, which takes the text of a mimeapps list and a list of key/value
 * pairs and returns the text with those keys set in its [Default Applications] section. A table of
 * before/after texts pins down the exact output: where new keys go, what happens to other
 * sections, comments, spacing round "=", repeated keys, line ends and a missing final newline. Two
 * further tests check that text already holding the values comes back byte for byte, and that
 * merging an already merged text changes nothing more.
 */
#include "launcher/steam/MimeAppsList.h"

#include <gtest/gtest.h>

namespace kv {

namespace {

// The keys to set, in this order; kOurLines lists them in the same order, so a merge that appends
// both keys writes kv-launch first.
const std::vector<std::pair<std::string, std::string>> kOurs = {
    {"x-scheme-handler/kv-launch", "kelvane-launcher.desktop;"},
    {"x-scheme-handler/kv-launchs", "kelvane-launcher.desktop;"},
};

// The two lines as the merge writes them when it appends both keys, with LF ends.
constexpr const char* kOurLines = "x-scheme-handler/kv-launch=kelvane-launcher.desktop;\n"
                                  "x-scheme-handler/kv-launchs=kelvane-launcher.desktop;\n";

// name is only reported on failure; before is the input and after the exact expected output.
struct MergeCase {
    const char* name;
    std::string before;
    std::string after;
};

// Worked cases: an empty input gets the section with no blank line before it, while appending
// after other text adds one blank line. Existing keys are rewritten in place and keep their order
// (kv-launchs before kv-launch), with the spaces round "=" dropped. The same key under [Removed
// Associations] is left alone. A second copy of a key is dropped. A last line ending in a lone CR
// gets an LF, but the new lines use LF alone.
const MergeCase kMergeCases[] = {
    {"absent or empty", "", std::string("[Default Applications]\n") + kOurLines},
    {"other sections kept, ours added at the end", "[Added Associations]\ntext/plain=gedit.desktop;\n",
     std::string("[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\n") + kOurLines},
    {"our keys replaced where they stand, other keys and comments kept",
     "# mine\n[Default Applications]\ntext/html=firefox.desktop\n"
     "x-scheme-handler/kv-launchs = old.desktop;\nx-scheme-handler/kv-launch=old.desktop;\n"
     "image/png=eog.desktop\n\n[Removed Associations]\nx-scheme-handler/kv-launch=other.desktop;\n",
     "# mine\n[Default Applications]\ntext/html=firefox.desktop\n"
     "x-scheme-handler/kv-launchs=kelvane-launcher.desktop;\nx-scheme-handler/kv-launch=kelvane-launcher.desktop;\n"
     "image/png=eog.desktop\n\n[Removed Associations]\nx-scheme-handler/kv-launch=other.desktop;\n"},
    {"a missing key goes after the section's last entry",
     "[Default Applications]\ntext/html=firefox.desktop\n\n[Other]\na=b\n",
     std::string("[Default Applications]\ntext/html=firefox.desktop\n") + kOurLines + "\n[Other]\na=b\n"},
    {"a repeated key keeps only its first place",
     "[Default Applications]\nx-scheme-handler/kv-launch=a;\nx-scheme-handler/kv-launch=b;\n",
     std::string("[Default Applications]\n") + kOurLines},
    {"no final newline", "[Default Applications]\ntext/html=firefox.desktop",
     std::string("[Default Applications]\ntext/html=firefox.desktop\n") + kOurLines},
    {"no final newline, no section", "[Other]\na=b",
     std::string("[Other]\na=b\n\n[Default Applications]\n") + kOurLines},
    {"CRLF line ends kept and used for new lines", "[Default Applications]\r\ntext/html=f.desktop\r\n",
     "[Default Applications]\r\ntext/html=f.desktop\r\n"
     "x-scheme-handler/kv-launch=kelvane-launcher.desktop;\r\n"
     "x-scheme-handler/kv-launchs=kelvane-launcher.desktop;\r\n"},
    {"a last line ending in CR alone", "[Default Applications]\r",
     "[Default Applications]\r\n"
     "x-scheme-handler/kv-launch=kelvane-launcher.desktop;\n"
     "x-scheme-handler/kv-launchs=kelvane-launcher.desktop;\n"},
    {"a key that only begins like ours is not ours", "[Default Applications]\nx-scheme-handler/kv-launchsx=a;\n",
     std::string("[Default Applications]\nx-scheme-handler/kv-launchsx=a;\n") + kOurLines},
};

// Each case is compared as a whole string, so a stray blank line or line end fails it.
TEST(MimeAppsList, MergesAsTheTableSays) {
    for (const MergeCase& c : kMergeCases)
        EXPECT_EQ(MergeDefaultApplications(c.before, kOurs), c.after) << c.name;
}

// Text that already sets both keys comes back unchanged, even with CRLF ends, no final newline, or
// the section between two others.
TEST(MimeAppsList, ChangesNothingWhenOurKeysAreSet) {
    const std::string cases[] = {
        std::string("[Default Applications]\n") + kOurLines,
        "[Default Applications]\r\nx-scheme-handler/kv-launch=kelvane-launcher.desktop;\r\n"
        "x-scheme-handler/kv-launchs=kelvane-launcher.desktop;",  // CRLF, no final newline
        std::string("[A]\nb=c\n[Default Applications]\n") + kOurLines + "[D]\ne=f\n",
    };
    for (const std::string& text : cases)
        EXPECT_EQ(MergeDefaultApplications(text, kOurs), text);
}

// Merging the result a second time must give the same text, so a merge never drifts from one run
// to the next.
TEST(MimeAppsList, MergingAgainChangesNothingMore) {
    // Files whose last line ends in a lone CR, found by the fuzz target.
    const std::string cases[] = {
        "[Default Applications]\r",
        "[Default Applications]\r\nt\nx-scheme-handler/kv-launchs=a;\r",
        "[Other]\r",
        "s]\r\n[\n[Default Applications]\r\nt\r\nt\nx-scheme-handler/kv-launchs=x]\r",
    };
    for (const std::string& text : cases) {
        // The first merge may change the text; only the second must leave it as it is.
        const std::string merged = MergeDefaultApplications(text, kOurs);
        EXPECT_EQ(MergeDefaultApplications(merged, kOurs), merged) << text;
    }
}

}  // namespace

}  // namespace kv
