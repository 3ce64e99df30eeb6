// The update dialog's message: versions, the download page's address and texts.
#include "launcher/update/UpdateMessage.h"

#include <gtest/gtest.h>

namespace kv {

namespace {

TEST(UpdateMessage, VersionNumbersShowAsThreeDigits) {
    const struct {
        uint32_t version;
        const char* text;
    } cases[] = {{224, "2.2.4"}, {225, "2.2.5"}, {230, "2.3.0"}, {300, "3.0.0"}, {1234, "12.3.4"}, {0, "0.0.0"}};
    for (const auto& c : cases)
        EXPECT_EQ(LauncherVersionText(c.version), c.text) << c.version;
}

TEST(UpdateMessage, TextsGetTheVersionsAndTheEscapedLinkInTheirPlaces) {
    const UpdateMessageTexts texts{"Installed %s, offered %s.", "Visit <a href=\"%s\">the page</a>.", "History"};
    EXPECT_EQ(UpdateMessageHtml(texts, 230, "https://kelvane.example/download", "#F0F0F0"),
              "<html><body BGCOLOR=#F0F0F0 LINK=BLUE>Installed 2.2.4, offered 2.3.0.<br>Visit <a "
              "href=\"https://kelvane.example/download\">the page</a>.<br><br>History</body></html>");
    // The address comes from the network: it can neither leave its attribute nor
    // act as a format.
    const std::string html = UpdateMessageHtml(texts, 300, "https://x.example/\"><script>%s%n</script>&", "#000000");
    EXPECT_NE(html.find("href=\"https://x.example/&quot;&gt;&lt;script&gt;%s%n&lt;/script&gt;&amp;\""),
              std::string::npos)
        << html;
    EXPECT_NE(html.find("offered 3.0.0."), std::string::npos);
}

}  // namespace

}  // namespace kv
