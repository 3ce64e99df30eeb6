// The skin font at a pixel height has the point size the UI library's own
// pixel-size search gives it, on the real display and with the real font.
#include <gtest/gtest.h>
#include <wx/font.h>
#include <wx/gdicmn.h>

#include "UiTestSupport.h"
#include "launcher/ui/SkinFontFile.h"
#include "launcher/ui/SkinFontSize.h"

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
    const double dpi = wxGetDisplayPPI().GetHeight() > 0 ? wxGetDisplayPPI().GetHeight() : 96.0;
    // The skin's face, another face, and a face the font system falls back from.
    for (const wxString face : {"Cantarell", "DejaVu Sans", "No Such Face Anywhere"}) {
        for (int pixels = 6; pixels <= 40; ++pixels) {
            const wxFont ours = SkinFontSize::FontAt(face, pixels, dpi);
            const wxFont theirs = SearchedByTheLibrary(face, pixels);
            ASSERT_EQ(ours.IsOk(), theirs.IsOk()) << face << " " << pixels;
            EXPECT_EQ(ours.GetFractionalPointSize(), theirs.GetFractionalPointSize()) << face << " " << pixels;
            EXPECT_EQ(ours.GetNativeFontInfoDesc(), theirs.GetNativeFontInfoDesc()) << face << " " << pixels;
        }
    }
}

}  // namespace

}  // namespace kv
