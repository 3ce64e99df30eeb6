// A picture to draw on, written straight into the drawing surface, has
// exactly the pixels of the plain conversion, before and after it is drawn on.
#include <cstring>

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include "UiTestSupport.h"
#include "launcher/ui/SkinImage.h"

namespace kv {

// Answers true for this test binary, whose tests build bitmaps and draw on them through a device
// context.
bool UiTestNeedsDisplay() {
    return true;
}

namespace {

// The size and alpha checks come first, so both memcmp calls read the same length from each image:
// 3 RGB bytes per pixel, then 1 alpha byte per pixel only when alpha is present.
bool SamePixels(const wxImage& a, const wxImage& b) {
    return a.IsOk() && b.IsOk() && a.GetSize() == b.GetSize() && a.HasAlpha() == b.HasAlpha() &&
           std::memcmp(a.GetData(), b.GetData(), static_cast<size_t>(a.GetWidth()) * a.GetHeight() * 3) == 0 &&
           (!a.HasAlpha() ||
            std::memcmp(a.GetAlpha(), b.GetAlpha(), static_cast<size_t>(a.GetWidth()) * a.GetHeight()) == 0);
}

// The picture after a memory device context has drawn a line across it.
wxImage DrawnOn(wxBitmap bitmap) {
    {
        // The device context lives in its own block, so it is destroyed and lets go of the bitmap
        // before ConvertToImage reads the pixels back.
        wxMemoryDC dc(bitmap);
        dc.SetPen(*wxRED_PEN);
        dc.DrawLine(0, 0, bitmap.GetWidth(), bitmap.GetHeight());
    }
    return bitmap.ConvertToImage();
}

// Builds a skin picture part by hand. A width or height of 0 takes the whole picture, and a
// negative one counts back from the far edge.
SkinImage Part(const char* name, int32_t x, int32_t y, int32_t width, int32_t height, bool alphaOff) {
    SkinImage image;
    image.name = name;
    image.subImageX = x;
    image.subImageY = y;
    image.subImageWidth = width;
    image.subImageHeight = height;
    image.alphaOff = alphaOff;
    return image;
}

struct PartCase {
    const char* what;
    SkinImage image;
};

TEST(SkinImageGui, BitmapToDrawOnHasThePlainConversionsPixels) {
    AddPngHandler();
    const PartCase cases[] = {
        {"the background without its shadow, alpha off",
         Part("client_loading_app_background", 9, 9, -9, -9, true)},
        {"a whole picture, alpha off", Part("client_loading_app_corvell_logo", 0, 0, 0, 0, true)},
        {"a button state with its alpha", Part("client_loading_app_btn_close", 0, 24, 24, 24, false)},
    };
    for (const PartCase& c : cases) {
        const wxImage image = c.image.LoadImage();
        ASSERT_TRUE(image.IsOk()) << c.what;
        // BitmapToDrawOn must match a plain wxBitmap made from the same image in size, depth and
        // pixels, both as loaded and after the same line is drawn on each.
        const wxBitmap ours = c.image.BitmapToDrawOn();
        const wxBitmap plain(image);
        ASSERT_TRUE(ours.IsOk()) << c.what;
        EXPECT_EQ(ours.GetSize(), plain.GetSize()) << c.what;
        EXPECT_EQ(ours.GetDepth(), plain.GetDepth()) << c.what;
        EXPECT_TRUE(SamePixels(ours.ConvertToImage(), plain.ConvertToImage())) << c.what;
        EXPECT_TRUE(SamePixels(DrawnOn(ours), DrawnOn(plain))) << c.what;
    }
}

TEST(SkinImageGui, NoBitmapToDrawOnWithoutAPicture) {
    // The logo is 119 pixels wide, so a part from x 100 that is 50 wide ends at 150, outside it.
    EXPECT_FALSE(Part("no_such_picture", 0, 0, 0, 0, true).BitmapToDrawOn().IsOk());
    EXPECT_FALSE(Part("client_loading_app_corvell_logo", 100, 0, 50, 10, true).BitmapToDrawOn().IsOk())
        << "a part reaching outside the picture";
}

}  // namespace

}  // namespace kv
