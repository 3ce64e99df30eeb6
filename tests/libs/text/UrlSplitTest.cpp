#include "libs/text/UrlSplit.h"

#include <gtest/gtest.h>

namespace kv {

namespace {

struct QueryCase {
    const char* url;
    QueryPairs expected;
};

// Parsing stops at the first pair with an empty key, an empty value or no '='. A key runs to the
// first '=' even across '&', and a value runs to the next '&'. Nothing is percent-decoded. So
// "?a=&b=2" gives nothing and "?a&b=c" gives the key "a&b".
const QueryCase kQueryCases[] = {
    {"http://host/cfg?a=1&b=2", {{"a", "1"}, {"b", "2"}}},
    {"http://host/cfg", {}},
    {"http://host/cfg?", {}},
    {"?a=1&=2&c=3", {{"a", "1"}}},
    {"?a=&b=2", {}},
    {"?a=1&b", {{"a", "1"}}},
    {"?a=1&", {{"a", "1"}}},
    {"?a&b=c", {{"a&b", "c"}}},
    {"?a=b=c", {{"a", "b=c"}}},
    {"?x=%20", {{"x", "%20"}}},
    {"?=", {}},
    {"", {}},
    {"?a=1 --evil&b=\"x y\"", {{"a", "1 --evil"}, {"b", "\"x y\""}}},
    {"http://h/p?q=1?r=2", {{"q", "1?r=2"}}},
};

TEST(ParseQueryString, SplitsAsTheTableSays) {
    for (const QueryCase& c : kQueryCases) {
        QueryPairs pairs;
        ParseQueryString(c.url, pairs);
        EXPECT_EQ(pairs, c.expected) << c.url;
    }
}

TEST(ParseQueryString, AppendsAfterPairsAlreadyThere) {
    QueryPairs pairs;
    ParseQueryString("?a=1", pairs);
    // The second call appends after the first call's pair instead of clearing the list.
    ParseQueryString("?b=2&c=3", pairs);
    const QueryPairs expected{{"a", "1"}, {"b", "2"}, {"c", "3"}};
    EXPECT_EQ(pairs, expected);
}

TEST(LacksHttpScheme, AcceptsOnlyLowerCaseHttpAndHttps) {
    // The scheme must be complete, so "http:/" lacks it, as do upper-case forms and other schemes.
    const std::pair<const char*, bool> cases[] = {
        {"http://a", false},
        {"https://a", false},
        {"Https://a", true},
        {"HTTP://a", true},
        {"ftp://a", true},
        {"http:/", true},
        {"", true},
        {"https:/", true},
        {"javascript:alert(1)", true},
        {"file:///etc/passwd", true},
    };
    for (const auto& [url, lacks] : cases)
        EXPECT_EQ(LacksHttpScheme(url), lacks) << url;
}

}  // namespace

}  // namespace kv
