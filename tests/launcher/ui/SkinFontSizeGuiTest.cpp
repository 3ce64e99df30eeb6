// The skin font at a pixel height has the point size the UI library's own
// pixel-size search gives it, on the real display and with the real font,
// measured on a thread of its own as the launcher measures it.
#include <future>

#include <gtest/gtest.h>
#include <wx/font.h>

#include "UiTestSupport.h"
#include "launcher/ui/SkinFontFile.h"
#include "launcher/ui/SkinFontSize.h"
#include "launcher/ui/WindowPreparation.h"

namespace kv {

bool UiTestNeedsDisplay() {
    return true;
}

namespace {

wxFont SearchedByTheLibrary(const wxString& face, int pixels) {
    return wxFont(wxFontInfo(wxSize(0, pixels)).FaceName(face).Light());
}

TEST(SkinFontSizeGui, SameSizeAsTheLibrarysSearch) {
    ASSERT_TRUE(SkinFontFile::Register("CorvellFont"));
    // The skin's face, another face, and a face the font system falls back from.
    for (const wxString face : {"Cantarell", "DejaVu Sans", "No Such Face Anywhere"}) {
        SkinFontSize::Request request = SkinFontSize::RequestFor(SkinFont{"CorvellFont", face, 11});
        EXPECT_GT(request.resolution, 0) << "the toolkit's resolution for text";
        for (int pixels = 6; pixels <= 40; ++pixels) {
            request.pixels = pixels;
            const std::optional<int> points = std::async(std::launch::async, SkinFontSize::Measure, request).get();
            const wxFont ours = SkinFontSize::FontAt(request, points);
            const wxFont theirs = SearchedByTheLibrary(face, pixels);
            ASSERT_EQ(ours.IsOk(), theirs.IsOk()) << face << " " << pixels;
            EXPECT_EQ(ours.GetFractionalPointSize(), theirs.GetFractionalPointSize()) << face << " " << pixels;
            EXPECT_EQ(ours.GetNativeFontInfoDesc(), theirs.GetNativeFontInfoDesc()) << face << " " << pixels;
        }
    }
}

TEST(SkinFontSizeGui, ThePreparationMeasuresTheSkinsRequestAhead) {
    SkinFontSize::Request request;
    {
        const WindowPreparation preparation;
        ASSERT_TRUE(SkinFontFile::Register("CorvellFont"));
        request = SkinFontSize::RequestFor(SkinFont{"CorvellFont", "Cantarell", 11});
        const std::optional<int> ahead = WindowPreparation::SkinFontPoints(request);
        ASSERT_TRUE(ahead);
        EXPECT_EQ(ahead, SkinFontSize::Measure(request));
    }
    SkinFontSize::Request other = request;
    other.pixels += 10;
    EXPECT_EQ(WindowPreparation::SkinFontPoints(other), SkinFontSize::Measure(other)) << "without a preparation";
}

}  // namespace

}  // namespace kv
