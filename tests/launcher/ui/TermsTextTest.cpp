/*
 * Covers TermsText. ParseTermsMarkup splits the terms markup into TextItem runs, LayoutTerms
 * places the runs in a SkinTextBox using a TextMeasurer, LinkAt finds the link under a point, and
 * IsWebLink decides whether a link may be opened. FixedMeasurer makes every width a multiple of
 * 10, so each expected rectangle can be worked out by hand. In the markup a backslash ends a line,
 * and a bracketed part with a quoted address becomes a link run.
 */
#include <vector>

#include <gtest/gtest.h>

#include "launcher/ui/TermsText.h"

namespace kv {

namespace {

// Every character is 10 pixels wide; ascent 10, height 13.
class FixedMeasurer : public TextMeasurer {
public:
    // Width is 10 pixels per character, whatever the characters are.
    wxSize Measure(const wxString& text) const override { return wxSize(10 * static_cast<int>(text.length()), 13); }
    int Ascent() const override { return 10; }
    int Height() const override { return 13; }
};

const wxColour kText(0x81, 0x8f, 0x98);
const wxColour kLink(0xf9, 0xda, 0x00);

// Plain runs take kText and link runs take kLink, which the parse table checks for each run.
std::vector<TextItem> Parse(const wxString& markup) {
    std::vector<TextItem> items;
    TermsText::ParseTermsMarkup(items, markup, kText, kLink);
    return items;
}

struct Run {
    const char* text;
    const char* link;
    bool lineBreak;
};

struct ParseCase {
    const char* markup;
    std::vector<Run> runs;
};

// A link is always preceded by a plain run, which is empty when nothing comes before the link. A
// bracket that is never closed leaves its text plain and drops the quoted address. A newline
// character stays inside the text and is not a line break.
TEST(TermsText, ParseTable) {
    const ParseCase cases[] = {
        {"plain", {{"plain", "", false}}},
        {"", {}},
        {"a\\b", {{"a", "", true}, {"b", "", false}}},
        {"end\\", {{"end", "", true}}},
        {"[\"https://x\"Terms]", {{"", "", false}, {"Terms", "https://x", false}}},
        {"See [\"https://t\"T] and [\"https://p\"P].",
         {{"See ", "", false},
          {"T", "https://t", false},
          {" and ", "", false},
          {"P", "https://p", false},
          {".", "", false}}},
        {"open [\"https://x\"never closed", {{"open ", "", false}, {"never closed", "", false}}},
        {"odd [abc", {{"odd ", "", false}, {"abc", "", false}}},
        {"] and \" alone", {{"] and \" alone", "", false}}},
        {"[\"u\"]", {{"", "", false}, {"", "u", false}}},
        {"pre[fix\"u\"t]", {{"pre", "", false}, {"t", "fixu", false}}},
        {"[\"u\"a\\b]", {{"", "", false}, {"a", "", true}, {"b", "u", false}}},
        {"line\nfeed", {{"line\nfeed", "", false}}},
    };
    for (const ParseCase& c : cases) {
        const std::vector<TextItem> items = Parse(wxString::FromUTF8(c.markup));
        ASSERT_EQ(items.size(), c.runs.size()) << c.markup;
        for (size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i].text, wxString::FromUTF8(c.runs[i].text)) << c.markup << " run " << i;
            EXPECT_EQ(items[i].link, wxString::FromUTF8(c.runs[i].link)) << c.markup << " run " << i;
            EXPECT_EQ(items[i].lineBreak, c.runs[i].lineBreak) << c.markup << " run " << i;
            EXPECT_EQ(items[i].colour, items[i].link.empty() ? kText : kLink) << c.markup << " run " << i;
        }
    }
}

// A box at (50, 200), 100 wide by default and 42 high.
SkinTextBox Box(int alignment, int width = 100) {
    SkinTextBox box;
    box.x = 50;
    box.y = 200;
    box.width = width;
    box.height = 42;
    box.alignment = alignment;
    return box;
}

std::vector<TextItem> Layout(const wxString& markup, const SkinTextBox& box) {
    std::vector<TextItem> items = Parse(markup);
    TermsText::LayoutTerms(items, box, FixedMeasurer());
    return items;
}

struct LayoutCase {
    const char* what;
    const char* markup;
    int alignment;
    std::vector<wxRect> rects;
};

// Worked numbers: the first row's rectangles start at y 210, and each new line sits 10 lower.
// Centring "abc" leaves 100 - 30 = 70, so it starts at 50 + 35 = 85. Bottom alignment gives 200 +
// 42 - 1 - 10 = 231. The two links centred as one total 50 pixels and start at 50 + 25 = 75. Six
// a's plus five b's come to 110 > 100, so the link moves to the next row.
TEST(TermsText, LayoutTable) {
    const LayoutCase cases[] = {
        {"one run, left top", "abc", 0, {wxRect(50, 210, 30, 13)}},
        {"centred: leftover 70, half is 35", "abc", 0x100, {wxRect(85, 210, 30, 13)}},
        {"odd leftover truncates", "abcd", 0x100, {wxRect(80, 210, 40, 13)}},
        {"right", "abc", 0x200, {wxRect(120, 210, 30, 13)}},
        {"centre wins over right", "abc", 0x300, {wxRect(85, 210, 30, 13)}},
        {"bottom: last baseline on the last row", "abc", 0x400, {wxRect(50, 200 + 42 - 1 - 10, 30, 13)}},
        {"line break", "ab\\cd", 0, {wxRect(50, 210, 20, 13), wxRect(50, 220, 20, 13)}},
        {"trailing break lifts bottom text by a line", "ab\\", 0x400, {wxRect(50, 200 + 41 - 20, 20, 13)}},
        {"wrap between runs", "aaaaaa[\"https://l\"bbbbb]", 0, {wxRect(50, 210, 60, 13), wxRect(50, 220, 50, 13)}},
        {"a run wider than the box overflows on its own line",
         "a[\"u\"bbbbbbbbbbbb]",
         0,
         {wxRect(50, 210, 10, 13), wxRect(50, 220, 120, 13)}},
        {"two links on one line centred as one",
         "[\"u\"aa] [\"v\"bb]",
         0x100,
         {wxRect(75, 210, 0, 13), wxRect(75, 210, 20, 13), wxRect(95, 210, 10, 13), wxRect(105, 210, 20, 13)}},
        {"empty link has zero width", "x[\"u\"]", 0, {wxRect(50, 210, 10, 13), wxRect(60, 210, 0, 13)}},
    };
    for (const LayoutCase& c : cases) {
        const std::vector<TextItem> items = Layout(wxString::FromUTF8(c.markup), Box(c.alignment));
        ASSERT_EQ(items.size(), c.rects.size()) << c.what;
        for (size_t i = 0; i < items.size(); ++i)
            EXPECT_EQ(items[i].rect, c.rects[i]) << c.what << " run " << i;
    }
}

TEST(TermsText, WrappedRunIsMarked) {
    // The run before the wrap point is the one marked wrapped.
    const std::vector<TextItem> items = Layout("aaaaaa[\"https://l\"bbbbb]", Box(0));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_TRUE(items[0].wrapped);
    EXPECT_FALSE(items[1].wrapped);
}

TEST(TermsText, LinkHitsAreHalfOpenAndSkipPlainAndEmptyRuns) {
    // The first link lies at (60, 210), 20 × 13, so it is hit for x 60 to 79 and y 210 to 222. The
    // second link is empty, sits at x 80 with width 0, and can never be hit.
    const std::vector<TextItem> items = Layout("x[\"https://a\"yy][\"https://b\"]", Box(0));
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(TermsText::LinkAt(items, wxPoint(55, 215)), nullptr) << "plain run";
    const TextItem* hit = TermsText::LinkAt(items, wxPoint(60, 210));
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->link, "https://a");
    EXPECT_NE(TermsText::LinkAt(items, wxPoint(79, 222)), nullptr);
    EXPECT_EQ(TermsText::LinkAt(items, wxPoint(80, 215)), nullptr) << "right edge is outside; empty link unhittable";
    EXPECT_EQ(TermsText::LinkAt(items, wxPoint(60, 223)), nullptr) << "bottom edge is outside";
}

// Of these inputs only the lower-case https form is accepted. Capitals, other schemes and an empty
// string are refused.
TEST(TermsText, OnlyWebLinksGoToTheBrowser) {
    EXPECT_TRUE(TermsText::IsWebLink("https://corvell.example/terms"));
    EXPECT_FALSE(TermsText::IsWebLink("HTTP://corvell.example/")) << "the URL rule: capitals are no scheme";
    EXPECT_FALSE(TermsText::IsWebLink("Https://corvell.example/"));
    EXPECT_FALSE(TermsText::IsWebLink("file:///etc/passwd"));
    EXPECT_FALSE(TermsText::IsWebLink("javascript:alert(1)"));
    EXPECT_FALSE(TermsText::IsWebLink("httpx://a"));
    EXPECT_FALSE(TermsText::IsWebLink(""));
}

}  // namespace

}  // namespace kv
