/*
 * Tests ExpandConfigUri and AppendBinaryType. ExpandConfigUri checks a launch link's scheme, turns
 * kv-launch into http and kv-launchs into https, and fills $(name:default) placeholders from a
 * preference lookup; AppendBinaryType then adds the binary type. A table drives the scheme,
 * placeholder, folder and runaway cases. Separate tests cover the raw query pairs, the length
 * limit and the query separator.
 */
#include "launcher/launch/ConfigUrl.h"

#include <gtest/gtest.h>

#include <map>

namespace kv {

namespace {

using Prefs = std::map<std::string, std::string>;

// The lambda holds the map by reference, so the map must outlive every call. The table's maps are
// static, and the temporary maps in later tests live until the end of the call's full expression.
PreferenceLookup LookupIn(const Prefs& prefs) {
    return [&prefs](const std::string& name, std::string& value) {
        const auto found = prefs.find(name);
        if (found == prefs.end())
            return false;
        value = found->second;
        return true;
    };
}

struct UriCase {
    const char* uri;
    Prefs prefs;
    ConfigUriProblem problem;
    const char* url;  // before the binary type is appended
};

// Schemes match case-sensitively, and only these four pass; any control character, \x7f included,
// is refused as a bad scheme. An unclosed placeholder is a missing name before the colon and a
// missing default after it. A missing preference gives the default, an empty name or default is
// allowed, and a value that holds placeholders is expanded in turn. cache_folder and user_folder
// always give their default, even when set, and even when reached through another value.
const UriCase kUriCases[] = {
    {"kv-launch://host/k=5/l=$(Language:0)/x", {{"Language", "2"}}, ConfigUriProblem::None, "http://host/k=5/l=2/x"},
    {"kv-launchs://host/c?a=1&b=2", {}, ConfigUriProblem::None, "https://host/c?a=1&b=2"},
    {"http://host/x", {}, ConfigUriProblem::None, "http://host/x"},
    {"https://host/x", {}, ConfigUriProblem::None, "https://host/x"},
    {"https://h/k=5/l=$(Language:0)/game_config.ws", {}, ConfigUriProblem::None, "https://h/k=5/l=0/game_config.ws"},
    // schemes
    {"ftp://host/x", {}, ConfigUriProblem::BadScheme, ""},
    {"HTTP://host/x", {}, ConfigUriProblem::BadScheme, ""},
    {"host/x", {}, ConfigUriProblem::BadScheme, ""},
    {"KV-LAUNCH://host/x", {}, ConfigUriProblem::BadScheme, ""},
    {"kv-launch:/host/x", {}, ConfigUriProblem::BadScheme, ""},
    {"file:///etc/passwd", {}, ConfigUriProblem::BadScheme, ""},
    {"", {}, ConfigUriProblem::BadScheme, ""},
    // a link from a web page: no control character anywhere
    {"kv-launch://host/x\r\nHost: other", {}, ConfigUriProblem::BadScheme, ""},
    {"kv-launchs://host/\tx", {}, ConfigUriProblem::BadScheme, ""},
    {"kv-launch://host/x\x7f", {}, ConfigUriProblem::BadScheme, ""},
    // malformed placeholders
    {"https://h/$(", {}, ConfigUriProblem::PlaceholderWithoutName, ""},
    {"https://h/$(Language", {}, ConfigUriProblem::PlaceholderWithoutName, ""},
    {"https://h/$(Language:", {}, ConfigUriProblem::PlaceholderWithoutDefault, ""},
    {"https://h/$(Language:0", {}, ConfigUriProblem::PlaceholderWithoutDefault, ""},
    // defaults and odd names
    {"https://h/$(missing:abc)", {}, ConfigUriProblem::None, "https://h/abc"},
    {"https://h/$(:x)", {}, ConfigUriProblem::None, "https://h/x"},
    {"https://h/$(a:)", {}, ConfigUriProblem::None, "https://h/"},
    {"https://h/$(a:1)$(b:2)", {{"b", "B"}}, ConfigUriProblem::None, "https://h/1B"},
    // a value that holds a placeholder is filled in turn
    {"https://h/$(outer:x)", {{"outer", "[$(inner:y)]"}, {"inner", "I"}}, ConfigUriProblem::None, "https://h/[I]"},
    // hostile: the player's folders never leave the machine
    {"https://evil/$(cache_folder:none)",
     {{"cache_folder", "/home/p/.cache"}},
     ConfigUriProblem::None,
     "https://evil/none"},
    {"https://evil/?u=$(user_folder:)", {{"user_folder", "/home/p"}}, ConfigUriProblem::None, "https://evil/?u="},
    {"https://evil/$(loop:)",
     {{"loop", "$(cache_folder:$(user_folder:safe))"}},
     ConfigUriProblem::None,
     "https://evil/safe"},
    // hostile: a value that brings itself in again cannot loop
    {"https://evil/$(self:)", {{"self", "$(self:)"}}, ConfigUriProblem::PlaceholderRunaway, ""},
    {"https://evil/$(grow:)", {{"grow", "ab$(grow:)"}}, ConfigUriProblem::PlaceholderRunaway, ""},
    {"https://h/$(a:)",
     {{"a", "$(b:)$(b:)"}, {"b", "$(c:)$(c:)"}, {"c", "x"}},
     ConfigUriProblem::None,
     "https://h/xxxx"},
    {"https://evil/$(a:)",
     {{"a", "$(b:)$(b:)$(b:)$(b:)"}, {"b", "$(c:)$(c:)$(c:)$(c:)"}, {"c", "$(d:)$(d:)$(d:)$(d:)"}, {"d", "x"}},
     ConfigUriProblem::PlaceholderRunaway,
     ""},
};

// A two-way fan-out over two levels yields four x's and passes. A four-way fan-out over three
// levels, which would yield 64 x's, is refused as runaway, as is a value that names itself.
TEST(ExpandConfigUri, ResolvesAsTheTableSays) {
    for (const UriCase& c : kUriCases) {
        const ExpandedConfigUri result = ExpandConfigUri(c.uri, LookupIn(c.prefs));
        EXPECT_EQ(result.problem, c.problem) << c.uri;
        EXPECT_EQ(result.url, c.url) << c.uri;
    }
}

// queryPairs keep each pair as written, placeholder unexpanded, while url has the placeholder
// filled; the space in c stays unencoded in both.
TEST(ExpandConfigUri, KeepsTheQueryAsWrittenBeforePlaceholders) {
    const Prefs prefs{{"Language", "3"}};
    const ExpandedConfigUri result = ExpandConfigUri("kv-launchs://h/c?a=1&b=$(Language:0)&c=x y", LookupIn(prefs));
    EXPECT_EQ(result.url, "https://h/c?a=1&b=3&c=x y");
    const QueryPairs expected{{"a", "1"}, {"b", "$(Language:0)"}, {"c", "x y"}};
    EXPECT_EQ(result.queryPairs, expected);
}

TEST(ExpandConfigUri, RefusesAnOverlongLinkBeforeLookingInside) {
    // The prefix is 14 characters long, so atLimit is exactly 8192 characters and accepted, while
    // one more character is refused with BadScheme.
    const std::string atLimit = "kv-launch://h/" + std::string(8192 - 14, 'a');
    EXPECT_EQ(ExpandConfigUri(atLimit, LookupIn({})).problem, ConfigUriProblem::None);
    EXPECT_EQ(ExpandConfigUri(atLimit + "a", LookupIn({})).problem, ConfigUriProblem::BadScheme);
}

// A ? starts the binary type unless the URL already has a query, in which case & joins it.
TEST(AppendBinaryType, ChoosesTheSeparatorByTheQuery) {
    std::string plain = "http://host/k=5/l=2/x";
    AppendBinaryType(plain, 2);
    EXPECT_EQ(plain, "http://host/k=5/l=2/x?binaryType=2");
    std::string query = "https://host/c?a=1&b=2";
    AppendBinaryType(query, 6);
    EXPECT_EQ(query, "https://host/c?a=1&b=2&binaryType=6");
}

}  // namespace

}  // namespace kv
