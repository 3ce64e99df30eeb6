#pragma once
#include <wx/string.h>

namespace kv {

// The skin font, registered once per process from its embedded resource as an
// application font of the configuration the UI library draws with. The font file
// lives in memory, open until the process ends (the font system reads it lazily);
// nothing of it is written to disk.
class SkinFontFile {
public:
    // Registers the resource once; later calls return the first call's outcome. False
    // when the resource is missing or the font system refuses it.
    static bool Register(const wxString& resourceName);
    // Pixel size for a font size given as a character-cell height in points:
    // trunc(size x dpi / 72 - 0.5), so 11 at 96 dpi is 14 pixels.
    static int CellHeightToPixels(int size, double dpi);
};

}  // namespace kv
