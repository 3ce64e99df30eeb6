// The loading window's arithmetic and the overlay's picture, without a display.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>
#include <wx/debug.h>

#include "launcher/ui/AssertionLog.h"
#include "launcher/ui/LauncherWindow.h"
#include "launcher/ui/OverlayFrame.h"
#include "launcher/ui/SkinFontFile.h"

namespace kv {

namespace {

// One row of the table: a label for the failure message, the progress pair and the fill expected
// on a 412-pixel bar.
struct BarCase {
    const char* what;
    int64_t numerator, denominator;
    int width;
};

TEST(WindowLogic, BarWidthTable) {
    // 2^32 bytes, a total beyond 32 bits.
    const int64_t fourGiBInBytes = int64_t{4} << 30;
    // Worked numbers: 50 over 100 gives 206, 1 over 3 gives 412/3 = 137.33, truncated to 137, and
    // 57000 over 100000 gives 234.84, truncated to 234.
    const BarCase cases[] = {
        {"nothing reported yet: -1 over -1 is whole", -1, -1, 412},
        {"0 over 100 is empty", 0, 100, 0},
        {"half", 50, 100, 206},
        {"truncated toward zero", 1, 3, 137},
        {"numerator above denominator is whole", 150, 100, 412},
        {"denominator 0 (nothing to fetch) is whole", 0, 0, 412},
        {"denominator 0, negative numerator is empty", -5, 0, 0},
        {"negative numerator is empty, never a negative clip", -20, 100, 0},
        {"negative denominator with a positive numerator is empty", 20, -100, 0},
        {"client loading: 57% x 1000 over 100000", 57000, 100000, 234},
        {"totals above 4 GiB", fourGiBInBytes + 1, 2 * fourGiBInBytes, 206},
        {"largest totals", INT64_MAX - 1, INT64_MAX, 411},
        {"32-bit callers' maximum", INT32_MAX, INT32_MAX, 412},
    };
    for (const BarCase& c : cases)
        EXPECT_EQ(LauncherWindow::BarFillWidth(412, c.numerator, c.denominator), c.width) << c.what;
    // A bar of width 0 stays 0 even when full.
    EXPECT_EQ(LauncherWindow::BarFillWidth(0, 1, 1), 0) << "a bar image that did not load";
}

TEST(WindowLogic, VersionText) {
    EXPECT_EQ(LauncherWindow::VersionText(LauncherWindow::kLauncherVersion), "2.2.4");
    EXPECT_EQ(LauncherWindow::VersionText(1307), "13.0.7");
}

TEST(WindowLogic, CellHeightToPixels) {
    // The expected pixel heights pin the conversion for three screen resolutions, 96, 72 and 120.
    EXPECT_EQ(SkinFontFile::CellHeightToPixels(11, 96), 14);
    EXPECT_EQ(SkinFontFile::CellHeightToPixels(11, 72), 10);
    EXPECT_EQ(SkinFontFile::CellHeightToPixels(9, 120), 14);
}

TEST(OverlayPicture, BoundsTable) {
    const wxSize window(720, 480);
    // With no overlay images the bounds are the window itself.
    EXPECT_EQ(OverlayFrame::Bounds(window, {}), wxRect(0, 0, 720, 480)) << "no overlay images";
    // The built-in skin's four 9-pixel strips.
    const std::vector<wxRect> strips = {wxRect(-9, -9, 9, 498), wxRect(0, -9, 720, 9), wxRect(720, -9, 9, 498),
                                        wxRect(0, 480, 720, 9)};
    // The union runs from -9,-9 to 729,489, so 738 wide and 498 high.
    EXPECT_EQ(OverlayFrame::Bounds(window, strips), wxRect(-9, -9, 738, 498));
    // 900 + 50 gives a right edge of 950; the left and top stay at 0.
    EXPECT_EQ(OverlayFrame::Bounds(window, {wxRect(900, 10, 50, 50)}), wxRect(0, 0, 950, 480))
        << "an image far right widens to the right only";
    // An image inside the window leaves the bounds unchanged.
    EXPECT_EQ(OverlayFrame::Bounds(window, {wxRect(10, 10, 5, 5)}), wxRect(0, 0, 720, 480));
}

// Blue at half alpha over opaque red at 1,0 leaves red 127, blue 128 and alpha 255; the second red
// pixel alone at 2,0 keeps red 255 and alpha 128; the red at 3,1 keeps only its first pixel, and
// the blue at -1,-1 lies wholly outside.
TEST(OverlayPicture, ComposeBlendsSourceOverOnATransparentPicture) {
    wxImage red(2, 1);
    red.SetRGB(0, 0, 255, 0, 0);
    red.SetRGB(1, 0, 255, 0, 0);
    red.InitAlpha();
    red.SetAlpha(0, 0, 255);
    red.SetAlpha(1, 0, 128);
    wxImage blue(1, 1);
    blue.SetRGB(0, 0, 0, 0, 255);
    blue.InitAlpha();
    blue.SetAlpha(0, 0, 128);
    const wxImage picture = OverlayFrame::ComposePicture(
        wxSize(4, 2), {{red, wxPoint(1, 0)}, {blue, wxPoint(1, 0)}, {red, wxPoint(3, 1)}, {blue, wxPoint(-1, -1)}});
    ASSERT_TRUE(picture.HasAlpha());
    EXPECT_EQ(picture.GetAlpha(0, 0), 0) << "untouched pixels stay transparent";
    EXPECT_EQ(picture.GetAlpha(1, 0), 255);
    EXPECT_EQ(picture.GetRed(1, 0), 127);
    EXPECT_EQ(picture.GetBlue(1, 0), 128);
    EXPECT_EQ(picture.GetAlpha(2, 0), 128);
    EXPECT_EQ(picture.GetRed(2, 0), 255);
    EXPECT_EQ(picture.GetAlpha(3, 1), 255) << "clipped at the right edge";
    EXPECT_EQ(picture.GetAlpha(0, 1), 0);
}

TEST(AssertionLog, DescribesAndReachesTheSink) {
    EXPECT_EQ(AssertionLog::Describe("a.cpp", 7, "F", "x > 0", "bad"),
              "UI library assertion at a.cpp(7) in F: x > 0: bad");
    std::string seen;
    AssertionLog::Install([&seen](const std::string& text) { seen = text; });
    wxFAIL_MSG("provoked");
    EXPECT_NE(seen.find("provoked"), std::string::npos);
    // Restores a sink that fails the test, as main installs, so later tests still fail on UI
    // library assertions.
    AssertionLog::Install([](const std::string& text) { ADD_FAILURE() << text; });
}

}  // namespace

}  // namespace kv
