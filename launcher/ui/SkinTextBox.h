#pragma once
#include <cstdint>

#include <wx/colour.h>

namespace kv {

// A rectangle of the loading window in which a text is drawn.
struct SkinTextBox {
    // The UI library's alignment flag values.
    static constexpr int32_t kCentreHorizontal = 0x100;
    static constexpr int32_t kRight = 0x200;
    static constexpr int32_t kBottom = 0x400;
    static constexpr int32_t kCentreVertical = 0x800;

    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    wxColour colour;
    // 0 means left and top.
    int32_t alignment = 0;
};

}  // namespace kv
