/*
 * Covers reading the skin's XML layout. ParseSkinDocument turns bytes into a wxXmlDocument and
 * refuses nesting that is too deep. SkinLayout::Read then walks the document into fields and
 * refuses the whole document on an unknown section, stray text or a bad attribute. The table of
 * accept cases fixes what is refused. The other tests pin down how numbers, alignments, colours,
 * sub-rectangles and shadow margins are read, the shadow strips added to the overlay images, and
 * what the built-in document yields.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "launcher/ui/SkinLayout.h"
#include "support/CaseName.h"

namespace kv {

namespace {

// Wraps sections in a root of the given name.
std::string Document(const std::string& sections, const std::string& root = "Main") {
    // Puts the XML declaration before the root, so each case only has to supply its sections.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><" + root + ">" + sections + "</" + root + ">";
}

// Fails if either the parse or Read fails. Read may already have filled some fields when it fails,
// as the failed-font test shows.
bool ReadInto(const std::string& xml, SkinLayout& layout) {
    wxXmlDocument document;
    if (!ParseSkinDocument(xml, document))
        return false;
    return layout.Read(document);
}

// A background with 9-pixel shadows on all four sides and alpha off. Read, it adds four shadow
// strips and leaves a 720 × 480 background.
const char* kBackground = "<Image name=\"client_loading_app_background\" shadowLeft=\"9\" shadowTop=\"9\" "
                          "shadowRight=\"9\" shadowBottom=\"9\" alpha=\"off\"/>";

struct AcceptCase {
    const char* name;
    std::string xml;
    bool accepted;
};

class SkinAcceptance : public testing::TestWithParam<AcceptCase> {};

TEST_P(SkinAcceptance, ReadsOrRefusesTheWholeDocument) {
    SkinLayout layout;
    // Each case checks only whether the document as a whole is accepted.
    EXPECT_EQ(ReadInto(GetParam().xml, layout), GetParam().accepted) << GetParam().name;
}

// The table shows these rules: element names are case-sensitive, and the only button names
// accepted are exact ones such as Close. Comments are allowed anywhere, but text, CDATA and
// processing instructions where sections belong are refused. Button children without a type are
// skipped. A number such as "1px", or one past the int32 maximum (2147483648), is refused.
const AcceptCase kAcceptCases[] = {
    {"empty root", Document(""), true},
    {"note root without child", "<note/>", false},
    {"note root reads its first child's children", "<note><Main><Font name=\"f\" face=\"F\" size=\"3\"/></Main></note>",
     true},
    {"comments everywhere",
     Document(std::string("<!--a--><Background><!--b-->") + kBackground +
              "<Content><!--c--><Image x=\"1\" y=\"2\" name=\"n\"/></Content></Background>"
              "<Overlay><!--d--></Overlay><Elements><!--e--><Progress><!--f--></Progress>"
              "<Button name=\"Close\" x=\"1\" y=\"2\"><!--g--></Button></Elements>"),
     true},
    {"lower-case element", Document("<elements/>"), false},
    {"unknown section", Document("<Sound/>"), false},
    {"unknown child of Background", Document("<Background><Overlay/></Background>"), false},
    {"stray text among sections", Document("hello<Elements/>"), false},
    {"stray text in Progress", Document("<Elements><Progress>x</Progress></Elements>"), false},
    {"processing instruction among sections", Document("<?skin fast?><Elements/>"), false},
    {"CDATA in Content", Document("<Background><Content><![CDATA[x]]></Content></Background>"), false},
    {"button named close in lower case", Document("<Elements><Button name=\"close\" x=\"1\" y=\"1\"/></Elements>"),
     false},
    {"button with other name", Document("<Elements><Button name=\"Help\" x=\"1\" y=\"1\"/></Elements>"), false},
    {"button without y", Document("<Elements><Button name=\"Close\" x=\"1\"/></Elements>"), false},
    {"button image of unknown type",
     Document(
         "<Elements><Button name=\"Close\" x=\"1\" y=\"1\"><Image type=\"hover\" name=\"n\"/></Button></Elements>"),
     false},
    {"button image without name",
     Document("<Elements><Button name=\"Close\" x=\"1\" y=\"1\"><Image type=\"up\"/></Button></Elements>"), false},
    {"button children without type are skipped",
     Document("<Elements><Button name=\"Close\" x=\"1\" y=\"1\">text<Whatever/></Button></Elements>"), true},
    {"content image without x", Document("<Background><Content><Image y=\"1\" name=\"n\"/></Content></Background>"),
     false},
    {"content image x not a number",
     Document("<Background><Content><Image x=\"1px\" y=\"1\" name=\"n\"/></Content></Background>"), false},
    {"background image without name", Document("<Background><Image/></Background>"), false},
    {"font size not a number", Document("<Font name=\"f\" face=\"F\" size=\"big\"/>"), false},
    {"font without face", Document("<Font name=\"f\" size=\"3\"/>"), false},
    {"progress image of unknown type",
     Document("<Elements><Progress><Image type=\"glow\" name=\"n\" x=\"1\" y=\"1\"/></Progress></Elements>"), false},
    {"progress image without position",
     Document("<Elements><Progress><Image type=\"bar\" name=\"n\"/></Progress></Elements>"), false},
    {"message without height",
     Document("<Elements><Progress><Message x=\"1\" y=\"1\" width=\"3\"/></Progress></Elements>"), false},
    {"copyright with a number out of range",
     Document("<Elements><Copyright x=\"1\" y=\"1\" width=\"2147483648\" height=\"3\"/></Elements>"), false},
};

// CaseName gives each instance its test name.
INSTANTIATE_TEST_SUITE_P(Documents, SkinAcceptance, testing::ValuesIn(kAcceptCases), CaseName());

// The UI library's tree is freed one call per level, so nesting far beyond a
// skin's is refused before a tree is built; a skin's own depth is read.
TEST(SkinLayout, DeepNestingIsRefusedBeforeATreeIsBuilt) {
    // Wraps depth Elements levels inside the Main root, so the tree is depth + 1 levels deep.
    // kMaxSkinDepth - 1 levels of Elements is accepted and kMaxSkinDepth is refused.
    const auto nested = [](int depth) {
        std::string elements;
        for (int i = 0; i < depth; ++i)
            elements += "<Elements>";
        for (int i = 0; i < depth; ++i)
            elements += "</Elements>";
        return Document(elements);
    };
    wxXmlDocument document;
    // A million levels is refused without being built, which the comment above gives as the reason
    // for the limit.
    EXPECT_FALSE(ParseSkinDocument(nested(1000000), document));
    EXPECT_FALSE(ParseSkinDocument(nested(kMaxSkinDepth), document));
    EXPECT_TRUE(ParseSkinDocument(nested(kMaxSkinDepth - 1), document));
}

TEST(SkinLayout, ByteOrderMarkAndCrLfLineEndsAreRead) {
    // A UTF-8 byte order mark comes before the declaration, and every line ends in CR LF.
    const std::string xml = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Main>\r\n"
                            "  <!-- comment -->\r\n  <Font name=\"CorvellFont\" face=\"Cantarell\" size=\"11\"/>\r\n"
                            "</Main>\r\n";
    SkinLayout layout;
    ASSERT_TRUE(ReadInto(xml, layout));
    EXPECT_EQ(layout.font.face, "Cantarell");
    EXPECT_EQ(layout.font.size, 11);
}

TEST(SkinLayout, BuiltInDocumentGivesEverything) {
    const std::optional<std::string_view> bytes = LoadSkinDocument();
    ASSERT_TRUE(bytes);
    // The built-in bytes themselves begin with the byte order mark and use CR LF, so the real
    // document goes through both of those paths.
    EXPECT_EQ(bytes->substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_NE(bytes->find("\r\n"), std::string_view::npos);
    wxXmlDocument document;
    ASSERT_TRUE(ParseSkinDocument(*bytes, document));
    SkinLayout layout;
    ASSERT_TRUE(layout.Read(document));
    EXPECT_EQ(layout.overlayImages.size(), 4u);
    ASSERT_EQ(layout.contentImages.size(), 1u);
    EXPECT_EQ(layout.contentImages[0].x, 586);
    EXPECT_EQ(layout.closeButton.x, 684);
    EXPECT_EQ(layout.settingsButton.down.subImageY, 64);
    // By the alignment table below, 0x100 comes from halign centre, 0x800 from the centre valign
    // and 0x400 from the bottom valign. So the message is centred both ways, the terms are centred
    // at the bottom, and the version sits at the bottom left.
    EXPECT_EQ(layout.message.alignment, 0x100 | 0x800);
    EXPECT_EQ(layout.terms.alignment, 0x100 | 0x400);
    EXPECT_EQ(layout.version.alignment, 0x400);
    EXPECT_EQ(layout.linkColour, wxColour(0xf9, 0xda, 0x00));
    EXPECT_EQ(layout.progressBar.x, 155);
    EXPECT_EQ(layout.font.name, "CorvellFont");
    EXPECT_TRUE(layout.background.alphaOff);
    const wxImage background = layout.background.LoadImage();
    ASSERT_TRUE(background.IsOk());
    // 720 × 480 is the 738 × 498 picture less 9 pixels on each side.
    EXPECT_EQ(background.GetSize(), wxSize(720, 480));
    // The background drops its alpha because of alpha off.
    EXPECT_FALSE(background.HasAlpha());
}

// Unlike a missing y, which is refused, a y that is not a number is accepted. Neither the position
// nor the child image is taken, so the button keeps its defaults.
TEST(SkinLayout, ButtonWithNonNumericPositionIsAcceptedAndChangesNothing) {
    SkinLayout layout;
    ASSERT_TRUE(ReadInto(Document("<Elements><Button name=\"Close\" x=\"a\" y=\"1\">"
                                  "<Image type=\"up\" name=\"n\"/></Button></Elements>"),
                         layout));
    EXPECT_EQ(layout.closeButton.x, 0);
    EXPECT_EQ(layout.closeButton.up.name, "");
}

// The child's element name does not matter here. Only its type attribute picks the up or down
// image.
TEST(SkinLayout, AnyElementWithTypeUpIsTheUpImage) {
    SkinLayout layout;
    ASSERT_TRUE(ReadInto(Document("<Elements><Button name=\"Settings\" x=\"5\" y=\"6\">"
                                  "<Picture type=\"up\" name=\"a\"/><Image type=\"down\" name=\"b\" alpha=\"off\"/>"
                                  "</Button></Elements>"),
                         layout));
    EXPECT_EQ(layout.settingsButton.x, 5);
    EXPECT_EQ(layout.settingsButton.up.name, "a");
    EXPECT_EQ(layout.settingsButton.down.name, "b");
    EXPECT_TRUE(layout.settingsButton.down.alphaOff);
}

struct SubRectAttributes {
    const char* attributes;
    int32_t x, y, width, height;
};

// All four sub-image numbers must parse, or all four stay 0. The last row shows that ParseNumber
// accepts a leading space and a plus sign.
TEST(SkinLayout, SubRectangleCountsOnlyWithAllFourNumbers) {
    const SubRectAttributes cases[] = {
        {"subImageX=\"1\" subImageY=\"2\" subImageWidth=\"3\" subImageHeight=\"4\"", 1, 2, 3, 4},
        {"subImageX=\"1\" subImageY=\"2\" subImageWidth=\"3\"", 0, 0, 0, 0},
        {"subImageX=\"1\" subImageY=\"2\" subImageWidth=\"3\" subImageHeight=\"4x\"", 0, 0, 0, 0},
        {"subImageX=\" -1\" subImageY=\"+2\" subImageWidth=\"-3\" subImageHeight=\"4\"", -1, 2, -3, 4},
    };
    for (const SubRectAttributes& c : cases) {
        SkinLayout layout;
        ASSERT_TRUE(ReadInto(
            Document(std::string("<Overlay><Image x=\"0\" y=\"0\" name=\"n\" ") + c.attributes + "/></Overlay>"),
            layout))
            << c.attributes;
        ASSERT_EQ(layout.overlayImages.size(), 1u);
        const SkinImage& image = layout.overlayImages[0];
        EXPECT_EQ(image.subImageX, c.x) << c.attributes;
        EXPECT_EQ(image.subImageY, c.y) << c.attributes;
        EXPECT_EQ(image.subImageWidth, c.width) << c.attributes;
        EXPECT_EQ(image.subImageHeight, c.height) << c.attributes;
    }
}

struct AlignCase {
    const char* attributes;
    int32_t alignment;
};

// Worked mapping: with no attributes the result is 0x800. valign top gives 0, centre gives 0x800
// and bottom gives 0x400, and any other spelling, such as "middle" or "Bottom", also gives 0.
// halign centre adds 0x100 and right adds 0x200, while "center" adds nothing.
TEST(SkinLayout, AlignmentTable) {
    const AlignCase cases[] = {
        {"", 0x800},
        {"valign=\"top\"", 0},
        {"valign=\"centre\"", 0x800},
        {"valign=\"bottom\"", 0x400},
        {"valign=\"middle\"", 0},
        {"valign=\"Bottom\"", 0},
        {"halign=\"left\"", 0x800},
        {"halign=\"centre\"", 0x900},
        {"halign=\"right\" valign=\"top\"", 0x200},
        {"halign=\"center\"", 0x800},
    };
    for (const AlignCase& c : cases) {
        SkinLayout layout;
        ASSERT_TRUE(ReadInto(Document(std::string("<Elements><Version x=\"1\" y=\"2\" width=\"3\" height=\"4\" ") +
                                      c.attributes + "/></Elements>"),
                             layout));
        EXPECT_EQ(layout.version.alignment, c.alignment) << c.attributes;
    }
}

TEST(SkinLayout, ColoursReplaceUnsetOrKeep) {
    SkinLayout layout;
    ASSERT_TRUE(ReadInto(Document("<Elements><Copyright x=\"1\" y=\"2\" width=\"3\" height=\"4\" colour=\"#A8d0D2\" "
                                  "linkColour=\"#f9da00\"/><Copyright x=\"1\" y=\"2\" width=\"3\" height=\"4\" "
                                  "colour=\"not a colour\"/></Elements>"),
                         layout));
    EXPECT_FALSE(layout.terms.colour.IsOk());
    EXPECT_EQ(layout.linkColour, wxColour(0xf9, 0xda, 0x00));
}

// The overlay image is read first, and the background then appends its four shadow strips, which
// makes five in document order. The second Font replaces the first.
TEST(SkinLayout, LaterElementsOverwriteAndImagesAppendInDocumentOrder) {
    SkinLayout layout;
    ASSERT_TRUE(ReadInto(Document("<Overlay><Image x=\"1\" y=\"1\" name=\"first\"/></Overlay><Background>" +
                                  std::string(kBackground) +
                                  "</Background><Font name=\"a\" face=\"A\" size=\"1\"/>"
                                  "<Font name=\"b\" face=\"B\" size=\"2\"/>"),
                         layout));
    ASSERT_EQ(layout.overlayImages.size(), 5u);
    EXPECT_EQ(layout.overlayImages[0].name, "first");
    EXPECT_EQ(layout.overlayImages[1].name, "client_loading_app_background");
    EXPECT_EQ(layout.font.face, "B");
}

// Read stores each attribute as it goes, so the failure on size leaves name and face set and size
// still 0.
TEST(SkinLayout, FailedFontKeepsValuesReadBeforeTheFailure) {
    SkinLayout layout;
    EXPECT_FALSE(ReadInto(Document("<Font name=\"a\" face=\"A\" size=\"x\"/>"), layout));
    EXPECT_EQ(layout.font.name, "a");
    EXPECT_EQ(layout.font.face, "A");
    EXPECT_EQ(layout.font.size, 0);
}

struct ShadowCase {
    const char* attributes;
    size_t strips;
    wxSize window;
};

// A shadow counts only when all four margins parse. Only nonzero margins make strips, and the
// background shrinks by the margins: a top margin of 5 gives one strip and 498 - 5 = 493.
TEST(SkinLayout, ShadowAttributesCountOnlyTogether) {
    const ShadowCase cases[] = {
        {"shadowLeft=\"9\"", 0, wxSize(738, 498)},
        {"shadowLeft=\"0\" shadowTop=\"0\" shadowRight=\"0\" shadowBottom=\"0\"", 0, wxSize(738, 498)},
        {"shadowLeft=\"0\" shadowTop=\"5\" shadowRight=\"0\" shadowBottom=\"0\"", 1, wxSize(738, 493)},
        {"shadowLeft=\"9\" shadowTop=\"9\" shadowRight=\"9\" shadowBottom=\"nine\"", 0, wxSize(738, 498)},
        {"shadowLeft=\"9\" shadowTop=\"9\" shadowRight=\"9\" shadowBottom=\"9\"", 4, wxSize(720, 480)},
    };
    for (const ShadowCase& c : cases) {
        SkinLayout layout;
        ASSERT_TRUE(ReadInto(Document(std::string("<Background><Image name=\"client_loading_app_background\" ") +
                                      c.attributes + "/></Background>"),
                             layout))
            << c.attributes;
        EXPECT_EQ(layout.overlayImages.size(), c.strips) << c.attributes;
        EXPECT_EQ(layout.background.LoadImage().GetSize(), c.window) << c.attributes;
    }
}

// Strips come in the order left, top, right, bottom, placed relative to the shrunk background.
// Worked numbers: the top strip runs from x 9 for 738 - 7 - 9 = 722 pixels, the right strip sits
// at x 722, and the bottom strip is at 498 - 6 - 8 = 484, taken from picture row 492.
TEST(SkinLayout, ShadowStripTable) {
    // A 738 x 498 image with margins 9, 8, 7, 6.
    const std::vector<SkinImage> strips = SkinLayout::ShadowStrips("bg", 9, 8, 7, 6, wxSize(738, 498));
    ASSERT_EQ(strips.size(), 4u);
    struct Expected {
        int32_t x, y, subX, subY, width, height;
    };
    const Expected expected[] = {
        {-9, -8, 0, 0, 9, 498},
        {0, -8, 9, 0, 738 - 7 - 9, 8},
        {738 - 7 - 9, -8, 738 - 7, 0, 7, 498},
        {0, 498 - 6 - 8, 9, 498 - 6, 738 - 7 - 9, 6},
    };
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(strips[i].name, "bg");
        EXPECT_EQ(strips[i].x, expected[i].x) << i;
        EXPECT_EQ(strips[i].y, expected[i].y) << i;
        EXPECT_EQ(strips[i].subImageX, expected[i].subX) << i;
        EXPECT_EQ(strips[i].subImageY, expected[i].subY) << i;
        EXPECT_EQ(strips[i].subImageWidth, expected[i].width) << i;
        EXPECT_EQ(strips[i].subImageHeight, expected[i].height) << i;
        EXPECT_FALSE(strips[i].alphaOff);
    }
    // With only the top margin nonzero there is a single strip.
    EXPECT_EQ(SkinLayout::ShadowStrips("bg", 0, 3, 0, 0, wxSize(10, 10)).size(), 1u);
}

// The background is read with alpha off, yet its left strip still loads with alpha, and the corner
// pixel is not fully opaque.
TEST(SkinLayout, ShadowStripsKeepTheirAlphaWhenTheBackgroundDropsIt) {
    SkinLayout layout;
    ASSERT_TRUE(ReadInto(Document(std::string("<Background>") + kBackground + "</Background>"), layout));
    ASSERT_EQ(layout.overlayImages.size(), 4u);
    const wxImage left = layout.overlayImages[0].LoadImage();
    ASSERT_TRUE(left.IsOk());
    EXPECT_EQ(left.GetSize(), wxSize(9, 498));
    EXPECT_TRUE(left.HasAlpha());
    EXPECT_LT(left.GetAlpha(0, 0), 255);
}

struct NumberCase {
    const char* text;
    bool ok;
    int32_t value;
};

// Rows show that leading spaces and a sign are accepted. Trailing spaces, a space after the sign,
// decimals, hex and anything outside the int32 range are refused. The value is checked only for
// accepted text.
TEST(SkinLayout, NumberTable) {
    const NumberCase cases[] = {
        {"0", true, 0},
        {"  42", true, 42},
        {"-7", true, -7},
        {"+7", true, 7},
        {"42 ", false, 0},
        {"", false, 0},
        {"x1", false, 0},
        {"1.5", false, 0},
        {"0x10", false, 0},
        {"- 1", false, 0},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0},
        {"99999999999999999999", false, 0},
    };
    for (const NumberCase& c : cases) {
        int32_t value = 0;
        EXPECT_EQ(SkinLayout::ParseNumber(c.text, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

}  // namespace

namespace {

// Every margin parses within int32, so Read accepts the document even though the background part
// it leaves is empty.
TEST(SkinLayout, ExtremeShadowMarginsAreAcceptedAndYieldNothingUsable) {
    SkinLayout layout;
    ASSERT_TRUE(ReadInto(Document("<Background><Image name=\"client_loading_app_background\" shadowLeft=\"2147483647\" "
                                  "shadowTop=\"-2147483648\" shadowRight=\"-2147483648\" shadowBottom=\"1\"/>"
                                  "</Background>"),
                         layout));
    EXPECT_EQ(layout.overlayImages.size(), 4u);
    EXPECT_FALSE(layout.background.LoadImage().IsOk());
    // The left strip's width is cut to the image; the others reach outside it.
    EXPECT_TRUE(layout.overlayImages[0].LoadImage().IsOk());
    // Strips 1 to 3 each reach outside the picture, so none of them loads.
    for (size_t i = 1; i < layout.overlayImages.size(); ++i)
        EXPECT_FALSE(layout.overlayImages[i].LoadImage().IsOk()) << i;
}

}  // namespace

}  // namespace kv
