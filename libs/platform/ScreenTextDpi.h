#pragma once

namespace kv {

// The resolution the desktop's toolkit gives text on the screen, in dots per
// inch: the toolkit's own setting, which the desktop may scale, and not the
// screen's physical one. 0 when no toolkit with a screen is loaded in the
// process. UI thread only.
double ScreenTextDpi();

}  // namespace kv
