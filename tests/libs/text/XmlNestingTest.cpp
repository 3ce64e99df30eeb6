// How deep an XML text nests, read without recursion.
#include "libs/text/XmlNesting.h"

#include <gtest/gtest.h>

#include <string>

namespace kv {

namespace {

std::string Nested(int depth) {
    std::string text = "<?xml version=\"1.0\"?>";
    for (int i = 0; i < depth; ++i)
        text += "<a x=\"/>\">";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text;
}

TEST(XmlNesting, CountsElementsNotLookAlikes) {
    const struct {
        std::string text;
        int maxDepth;
        bool within;
    } cases[] = {
        {Nested(3), 3, true},
        {Nested(4), 3, false},
        {"<r><a/><b/><c><!-- <d><e><f> --><![CDATA[<g><h>]]></c></r>", 2, true},
        {"<r><a><b>", 2, false},  // cut short after it is too deep
        {"<r><a></r>", 5, true},  // not XML, but not deep either
        {"", 1, true},
        {Nested(1000000), 32, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(XmlNestingWithin(c.text, c.maxDepth), c.within) << c.text.substr(0, 60);
}

}  // namespace

}  // namespace kv
