#pragma once
#include <string>

#include <wx/string.h>

namespace kv {

// The skin font, registered once per process from its embedded resource as an
// application font of the configuration the UI library draws with. The font file
// lives in memory, open until the process ends (the font system reads it lazily);
// nothing of it is written to disk.
class SkinFontFile {
public:
    // Any thread: the resource's font joins the font system's configuration,
    // once; later calls wait for and return the first call's outcome. False
    // when the resource is missing or the font system refuses it. Another
    // thread must not use the font system meanwhile.
    static bool AddToFontSystem(const std::string& resourceName);
    // UI thread: AddToFontSystem, and the UI thread's font map and the UI
    // library's face list forget what they read before the font came.
    static bool Register(const wxString& resourceName);
    // Pixel size for a font size given as a character-cell height in points:
    // trunc(size x dpi / 72 - 0.5), so 11 at 96 dpi is 14 pixels.
    static int CellHeightToPixels(int size, double dpi);
};

}  // namespace kv
