/*
 * Tests the HTML body of the graphics prompt and the loading-window driver warning, built from a
 * fixed GraphicsPromptContent and a message lookup. The lookup returns the key itself when a
 * message is missing. Most tests change one field or message and search the result for a fragment,
 * while TheWholeBody pins the full markup once. Together they cover the opening text by loading
 * percent, the driver paragraph's age bounds, escaping of machine-supplied text, format strings of
 * which only plain placeholders are filled, the mode names and the vendor-filled drivers URL.
 */
#include "launcher/graphics/GraphicsPromptText.h"

#include <gtest/gtest.h>

#include <map>

namespace kv {

namespace {

// The same reference time is used throughout, and driver dates are set relative to it.
constexpr int64_t kNow = 1700000000;
constexpr int64_t kDay = 86400;

// Configuration messages; a missing one shows its key, as the configuration does.
struct Messages {
    std::map<std::string, std::string> texts = {
        {"zel_graphics_prompt1", "The game could not start."},
        {"zel_graphics_prompt1_init", "The game stopped while loading."},
        {"zel_graphics_prompt2", "Your graphics may be the cause."},
        {"zel_graphics_prompt3", "Your %s driver %s is %s days old."},
        {"zel_graphics_prompt4", "You use %s; switch to %s?"},
        {"zel_dialog_graphics_normal", "normal mode"},
        {"zel_dialog_graphics_compat", "compatibility mode"},
        {"zel_driver_update", "Update"},
        {"zel_driver_warning_small", "Your driver is %d days old."},
    };
    // The returned function captures this, so the Messages object must outlive every call; each
    // test keeps it alive for the whole test.
    MessageLookup Lookup() const {
        return [this](const std::string& key) {
            auto it = texts.find(key);
            return it == texts.end() ? key : it->second;
        };
    }
};

// A driver date 100 days back puts the driver paragraph in, since it appears from 30 days. The URL
// holds an & so that escaping inside the href shows.
GraphicsPromptContent Content() {
    GraphicsPromptContent c;
    c.buttonFaceColour = "#D6D3CE";
    c.loadingPercent = 0;
    c.recommendedMode = GraphicsMode::Normal;
    c.now = kNow;
    c.driverDate = kNow - 100 * kDay;
    c.driverDescription = "Mesa Intel(R) HD Graphics 4000";
    c.driverVersion = "Mesa 22.3.6";
    c.graphicsCardText = "graphics card";
    c.driversUrl = "https://drivers.example/?vendor=1&os=linux";
    return c;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

}  // namespace

TEST(GraphicsPromptTextTest, TheWholeBody) {
    Messages m;
    std::string html = BuildGraphicsPromptHtml(Content(), m.Lookup());
    // In the output the & of the URL becomes &amp; inside the href, the description and version
    // are wrapped in bold italics, and the day count is in bold.
    EXPECT_EQ(
        html,
        "<html><body BGCOLOR=#D6D3CE LINK=BLUE>"
        "<table border=0 cellpadding=0 cellspacing=5><tr><td><img src=\"memory:error.ico\"/></td>"
        "<td valign=\"top\"><font size=\"4\" color=#003399>The game could not start.</font></td>"
        "</tr></table>"
        "<p>Your graphics may be the cause."
        "<p>Your <b><i>Mesa Intel(R) HD Graphics 4000</i></b> driver <b><i>Mesa 22.3.6</i></b> is <b>100</b> days old."
        " <a href=\"https://drivers.example/?vendor=1&amp;os=linux\">Update</a>"
        "<p>You use <b>normal mode</b>; switch to <b>compatibility mode</b>?"
        "</body></html>");
}

TEST(GraphicsPromptTextTest, OpeningTextByLoadingPercent) {
    Messages m;
    struct Case {
        int32_t percent;
        bool init;
    };
    // This is the same 3-to-6 bound as UsesInitPromptText, seen through the built page.
    for (const Case& c : {Case{2, false}, Case{3, true}, Case{5, true}, Case{6, true}, Case{7, false}}) {
        GraphicsPromptContent content = Content();
        content.loadingPercent = c.percent;
        std::string html = BuildGraphicsPromptHtml(content, m.Lookup());
        EXPECT_EQ(Contains(html, "stopped while loading"), c.init) << c.percent;
        EXPECT_EQ(Contains(html, "could not start"), !c.init) << c.percent;
    }
}

TEST(GraphicsPromptTextTest, DriverParagraphFromThirtyDays) {
    Messages m;
    struct Case {
        int64_t date;
        bool shown;
    };
    // The paragraph and its update link appear together or not at all; a date of 0, a negative
    // date or a future date hides both.
    for (const Case& c : {Case{kNow - 29 * kDay, false}, Case{kNow - 30 * kDay, true}, Case{0, false},
                          Case{-1000, false}, Case{kNow + kDay, false}}) {
        GraphicsPromptContent content = Content();
        content.driverDate = c.date;
        std::string html = BuildGraphicsPromptHtml(content, m.Lookup());
        EXPECT_EQ(Contains(html, "days old"), c.shown) << c.date;
        EXPECT_EQ(Contains(html, "<a href="), c.shown) << c.date;
    }
}

TEST(GraphicsPromptTextTest, DriverWithoutDescriptionIsTheGraphicsCard) {
    Messages m;
    GraphicsPromptContent content = Content();
    // With no description, the graphics card text takes its place in the first slot of the
    // sentence.
    content.driverDescription.clear();
    std::string html = BuildGraphicsPromptHtml(content, m.Lookup());
    EXPECT_TRUE(Contains(html, "<p>Your graphics card driver <b><i>Mesa 22.3.6</i></b> is <b>100</b> days old."));
}

TEST(GraphicsPromptTextTest, MachineTextsAreEscaped) {
    Messages m;
    GraphicsPromptContent content = Content();
    // Each <, >, & and " in the machine texts becomes an entity, both in the body and inside the
    // href attribute, so none of them can close a tag or attribute. The card text is checked only
    // after the description is cleared, because only then is it used.
    content.driverDescription = "<img src=x onerror=1>&\"";
    content.driverVersion = "</b><a href=\"file:///etc\">";
    content.graphicsCardText = "<carte>";
    content.driversUrl = "https://x/\" onclick=\"y";
    std::string html = BuildGraphicsPromptHtml(content, m.Lookup());
    EXPECT_TRUE(Contains(html, "<b><i>&lt;img src=x onerror=1&gt;&amp;&quot;</i></b>"));
    EXPECT_TRUE(Contains(html, "<b><i>&lt;/b&gt;&lt;a href=&quot;file:///etc&quot;&gt;</i></b>"));
    EXPECT_TRUE(Contains(html, "<a href=\"https://x/&quot; onclick=&quot;y\">"));
    EXPECT_FALSE(Contains(html, "file:///etc\""));
    content.driverDescription.clear();
    EXPECT_TRUE(Contains(BuildGraphicsPromptHtml(content, m.Lookup()), "Your &lt;carte&gt; driver"));
}

TEST(GraphicsPromptTextTest, HostileFormatsStayText) {
    Messages m;
    // Only plain %s placeholders are filled, in order, and only as many as there are values. %n,
    // %x and %5s stay as text, %% becomes %, and a lone % stays. The three values take the three
    // %s after "%5s", and the fourth %s is left as text.
    m.texts["zel_graphics_prompt3"] = "%n%x%5s %s %s %s %s %% %";
    // The two mode names take the first two %s; the third %s and %p stay as text.
    m.texts["zel_graphics_prompt4"] = "%s%s%s%p";
    std::string html = BuildGraphicsPromptHtml(Content(), m.Lookup());
    EXPECT_TRUE(Contains(html, "<p>%n%x%5s <b><i>Mesa Intel(R) HD Graphics 4000</i></b> <b><i>Mesa 22.3.6</i></b> "
                               "<b>100</b> %s % %"));
    EXPECT_TRUE(Contains(html, "<p><b>normal mode</b><b>compatibility mode</b>%s%p</body>"));
}

TEST(GraphicsPromptTextTest, ModeNamesFollowThePreference) {
    Messages m;
    struct Case {
        std::optional<std::string> compatibility;
        uint32_t recommended;
        const char* text;
    };
    // An explicit "false" or "true" names the current mode. With no value or "default", the
    // recommendation names it: per the expected text, 2 reads as compatibility mode and 1 as
    // normal mode.
    const Case cases[] = {
        {"false", 2, "You use <b>normal mode</b>; switch to <b>compatibility mode</b>?"},
        {"true", 1, "You use <b>compatibility mode</b>; switch to <b>normal mode</b>?"},
        {std::nullopt, 2, "You use <b>compatibility mode</b>; switch to <b>normal mode</b>?"},
        {"default", 1, "You use <b>normal mode</b>; switch to <b>compatibility mode</b>?"},
    };
    for (const Case& c : cases) {
        GraphicsPromptContent content = Content();
        content.compatibility = c.compatibility;
        content.recommendedMode = static_cast<GraphicsMode>(c.recommended);
        EXPECT_TRUE(Contains(BuildGraphicsPromptHtml(content, m.Lookup()), c.text)) << c.text;
    }
    // Both names the same text: the other one is the compatibility name.
    m.texts["zel_dialog_graphics_compat"] = "normal mode";
    GraphicsPromptContent content = Content();
    content.compatibility = "true";
    // The offered name still comes from the compat key, so both slots read "normal mode".
    EXPECT_TRUE(Contains(BuildGraphicsPromptHtml(content, m.Lookup()),
                         "You use <b>normal mode</b>; switch to <b>normal mode</b>?"));
}

TEST(GraphicsPromptTextTest, DriversUrlFilledWithTheVendor) {
    // A %d or %u takes the vendor's number: Nvidia 2, Other -1, Amd 0. %s and %n stay as text, a
    // template with no placeholder comes back unchanged, and no template gives an empty string.
    EXPECT_EQ(FormatGpuDriversUrl(std::string("https://drivers.example/%d"), GpuVendor::Nvidia),
              "https://drivers.example/2");
    EXPECT_EQ(FormatGpuDriversUrl(std::string("https://drivers.example/%d"), GpuVendor::Other),
              "https://drivers.example/-1");
    EXPECT_EQ(FormatGpuDriversUrl(std::string("https://drivers.example/?v=%u&x=%s%n"), GpuVendor::Amd),
              "https://drivers.example/?v=0&x=%s%n");
    EXPECT_EQ(FormatGpuDriversUrl(std::string("https://drivers.example/"), GpuVendor::Intel),
              "https://drivers.example/");
    EXPECT_EQ(FormatGpuDriversUrl(std::nullopt, GpuVendor::Intel), "");
}

TEST(GraphicsPromptTextTest, LoadingWindowWarningFromAYear) {
    Messages m;
    // Nothing is shown below 365 days, and nothing for the unknown date 0.
    EXPECT_TRUE(DriverAgeWarningRuns(kNow, kNow - 364 * kDay, m.Lookup(), "https://d/").empty());
    EXPECT_TRUE(DriverAgeWarningRuns(kNow, 0, m.Lookup(), "https://d/").empty());
    // The first run is the coloured age sentence with a trailing space; the second is the update
    // text carrying the link.
    std::vector<DriverWarningRun> runs = DriverAgeWarningRuns(kNow, kNow - 365 * kDay, m.Lookup(), "https://d/");
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].text, "Your driver is 365 days old. ");
    EXPECT_EQ(runs[0].link, "");
    EXPECT_TRUE(runs[0].warningColour);
    EXPECT_EQ(runs[1].text, "Update");
    EXPECT_EQ(runs[1].link, "https://d/");
    EXPECT_FALSE(runs[1].warningColour);

    // In a hostile message the first %s takes the day count and the rest stays as text.
    m.texts["zel_driver_warning_small"] = "%s%s%n%";
    runs = DriverAgeWarningRuns(kNow, kNow - 400 * kDay, m.Lookup(), "");
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].text, "400%s%n% ");
    // An empty URL still yields the link run, with an empty link.
    EXPECT_EQ(runs[1].link, "");
}

}  // namespace kv
