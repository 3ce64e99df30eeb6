/*
 * Covers how a part of an embedded skin picture is resolved and loaded, and how embedded resources
 * are found. ResolveSubRect turns the four sub-image numbers into a rectangle inside a picture of
 * a given size, or an empty rectangle. LoadImage applies that rectangle to the named resource and
 * the alpha setting to the result. The resource functions find entries by name in any letter case,
 * tell PNGs from other resources, and read a PNG's size from its header.
 */
#include <gtest/gtest.h>

#include "launcher/ui/SkinImage.h"
#include "resources/EmbeddedResources.h"

namespace kv {

namespace {

struct SubRectCase {
    const char* what;
    int32_t subX, subY, width, height;
    wxRect expected;
};

TEST(SkinImage, SubRectangleRules) {
    // 738 × 498 is the background picture's size, as the size table below confirms.
    const wxSize whole(738, 498);
    const SubRectCase cases[] = {
        {"zero width: whole image", 5, 5, 0, 10, wxRect(0, 0, 738, 498)},
        {"zero height: whole image", 5, 5, 10, 0, wxRect(0, 0, 738, 498)},
        {"negative width counts from the far edge", 9, 9, -9, -9, wxRect(9, 9, 720, 480)},
        {"plain part", 0, 24, 24, 24, wxRect(0, 24, 24, 24)},
        {"too wide is cut to the image and then reaches past it", 9, 0, 1000, 10, wxRect()},
        {"too wide from 0 is the full width", 0, 0, 1000, 10, wxRect(0, 0, 738, 10)},
        {"part below the image", 0, 490, 10, 10, wxRect()},
        {"negative origin", -1, 0, 10, 10, wxRect()},
        {"negative size leaving nothing", 400, 0, -400, 10, wxRect()},
        {"extreme values", INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN, wxRect()},
    };
    // Worked rows: a width and height of -9 from (9, 9) give 738 - 9 - 9 = 720 and 498 - 9 - 9 =
    // 480. A width of 1000 from x 9 is cut to 738, and 9 + 738 = 747 passes the edge, so the
    // result is empty. From x 0 the same cut width fits exactly.
    for (const SubRectCase& c : cases)
        EXPECT_EQ(SkinImage::ResolveSubRect(whole, c.subX, c.subY, c.width, c.height), c.expected) << c.what;
    // A picture of size 0 × 0 leaves room for no part at all.
    EXPECT_EQ(SkinImage::ResolveSubRect(wxSize(0, 0), 0, 0, 5, 5), wxRect()) << "image that did not load";
}

TEST(SkinImage, PartOutsideTheImageIsEmptyWithoutAssertion) {
    SkinImage image;
    image.name = "client_loading_app_background";
    image.subImageX = 9;
    image.subImageWidth = 1000;
    image.subImageHeight = 10;
    // The width is cut to 738 from x 9 and so reaches past the edge. LoadImage returns an image
    // that is not ok and does not raise an assertion.
    EXPECT_FALSE(image.LoadImage().IsOk());
}

TEST(SkinImage, ResourcesAreFoundInEitherLetterCase) {
    for (const char* name :
         {"CLIENT_LOADING_APP_BTN_CLOSE", "client_loading_app_btn_close", "Client_Loading_App_Btn_Close",
          "launcherconfig.xml", "LAUNCHERCONFIG.XML", "CorvellFont", "idr_mainframe"})
        EXPECT_NE(FindEmbeddedResource(name), nullptr) << name;
    // A name one letter short is not found, so lookup needs the whole name and does not match a
    // prefix.
    EXPECT_EQ(FindEmbeddedResource("client_loading_app_btn_clos"), nullptr);
    EXPECT_EQ(FindEmbeddedResource(""), nullptr);
    EXPECT_FALSE(LoadPngResourceImage("no_such_image").IsOk());
    // The resource exists but is not a PNG, so it gives no image.
    EXPECT_FALSE(LoadPngResourceImage("launcherconfig.xml").IsOk()) << "not a PNG";
}

struct ImageSize {
    const char* name;
    wxSize size;
};

TEST(SkinImage, EmbeddedImagesHaveTheSkinsSizesAndAlpha) {
    const ImageSize images[] = {
        {"CLIENT_LOADING_APP_BACKGROUND", wxSize(738, 498)},   {"CLIENT_LOADING_APP_CORVELL_LOGO", wxSize(119, 36)},
        {"CLIENT_LOADING_APP_BTN_CLOSE", wxSize(24, 72)},      {"CLIENT_LOADING_APP_BTN_OPTIONS", wxSize(32, 96)},
        {"CLIENT_LOADING_APP_PROGRESS_BACK", wxSize(434, 32)}, {"CLIENT_LOADING_APP_PROGRESS_BAR", wxSize(412, 10)},
    };
    for (const ImageSize& expected : images) {
        const wxImage image = LoadPngResourceImage(expected.name);
        ASSERT_TRUE(image.IsOk()) << expected.name;
        EXPECT_EQ(image.GetSize(), expected.size) << expected.name;
        EXPECT_TRUE(image.HasAlpha()) << expected.name;
        // The size read from the PNG header must equal the size of the decoded image.
        EXPECT_EQ(PngResourceSize(expected.name), expected.size) << expected.name << ": the header's size";
    }
}

TEST(SkinImage, HeaderSizeOfWhatIsNoPngIsNothing) {
    for (const char* name : {"no_such_image", "launcherconfig.xml", "CorvellFont"})
        EXPECT_EQ(PngResourceSize(name), wxSize(0, 0)) << name;
    size_t pictures = 0;
    for (const EmbeddedResource& resource : EmbeddedResources())
        pictures += IsPngResource(resource) ? 1 : 0;
    // Counts the embedded resources that IsPngResource accepts.
    EXPECT_EQ(pictures, 7u) << "six skin pictures and the icon";
}

TEST(SkinImage, AlphaOffDropsOnlyForTheExactWord) {
    for (const bool off : {false, true}) {
        SkinImage image;
        image.name = "client_loading_app_btn_close";
        image.alphaOff = off;
        const wxImage loaded = image.LoadImage();
        ASSERT_TRUE(loaded.IsOk());
        // The picture keeps its alpha channel exactly when alphaOff is false.
        EXPECT_EQ(loaded.HasAlpha(), !off);
    }
}

}  // namespace

}  // namespace kv
