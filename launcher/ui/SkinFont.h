#pragma once
#include <cstdint>

#include <wx/string.h>

namespace kv {

// The skin's font: the resource holding the font file, the face name to ask for once
// it is registered, and its size as a character-cell height in points.
struct SkinFont {
    wxString name;
    wxString face;
    int32_t size = 0;
};

}  // namespace kv
