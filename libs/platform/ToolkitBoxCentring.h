#pragma once

namespace kv {

// While it is armed, the next message box that the desktop's toolkit shows
// without a parent window opens centred on the screen. The toolkit centres a
// box over its parent, but leaves one without a parent where the window
// manager puts it, and without a window manager at the screen's top-left
// corner. The toolkit places a window as it first shows it: arm this just
// before such a box is shown. Nothing happens when no toolkit is loaded in
// the process. UI thread only.
class ToolkitBoxCentring {
public:
    ToolkitBoxCentring();
    // Disarms it when no box has come.
    ~ToolkitBoxCentring();
    ToolkitBoxCentring(const ToolkitBoxCentring&) = delete;
    ToolkitBoxCentring& operator=(const ToolkitBoxCentring&) = delete;

private:
    static int OnRealize(void* hint, unsigned values, const void* parameters, void* self);

    unsigned signal = 0;
    unsigned long hook = 0;
};

}  // namespace kv
