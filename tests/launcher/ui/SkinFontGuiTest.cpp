// The embedded skin font really draws: with the system's fonts hidden from fontconfig
// (only DejaVu left), a window text in the skin's face measures differently from
// DejaVu once the embedded font is registered.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/font.h>

#include "UiTestSupport.h"
#include "launcher/ui/SkinFontFile.h"
#include "support/TempDir.h"

namespace kv {

bool UiTestNeedsDisplay() {
    return true;
}

namespace {

// Must happen before the UI library first asks fontconfig, that is before main().
struct OnlyDejaVuFonts {
    TempDir dir;
    OnlyDejaVuFonts() {
        const std::string path = dir / "fonts.conf";
        std::ofstream(path) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>"
                               "<dir>/usr/share/fonts/truetype/dejavu</dir><cachedir>"
                            << dir.Path() << "/cache</cachedir></fontconfig>\n";
        setenv("FONTCONFIG_FILE", path.c_str(), 1);
    }
};
const OnlyDejaVuFonts onlyDejaVu;

int TextWidth(const wxString& face) {
    wxBitmap bitmap(10, 10);
    wxMemoryDC dc(bitmap);
    dc.SetFont(wxFont(wxFontInfo(wxSize(0, 40)).FaceName(face).Light()));
    return dc.GetTextExtent("Kelvane is loading its world").GetWidth();
}

TEST(SkinFontGui, EmbeddedFontIsRegisteredAndDrawn) {
    ASSERT_TRUE(std::ifstream("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")) << "needs fonts-dejavu-core";
    // Where a font file on disk would go: nothing may be left there for a
    // killed launcher to strand.
    TempDir runtime;
    setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
    setenv("TMPDIR", runtime.Path().c_str(), 1);
    const int dejaVu = TextWidth("DejaVu Sans");
    ASSERT_GT(dejaVu, 0);
    EXPECT_EQ(TextWidth("Cantarell"), dejaVu) << "system fonts hidden: the face falls back to DejaVu";
    ASSERT_TRUE(SkinFontFile::Register("CorvellFont"));
    EXPECT_TRUE(SkinFontFile::Register("CorvellFont")) << "once per process, same outcome";
    EXPECT_NE(TextWidth("Cantarell"), dejaVu);
    EXPECT_TRUE(std::filesystem::is_empty(runtime.Path())) << "the font file is on disk";
}

}  // namespace

}  // namespace kv
