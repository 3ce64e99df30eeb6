#pragma once
#include <functional>

#include <wx/image.h>

namespace kv {

// Each embedded picture decoded once while a scope lives. Building the window
// cuts several parts out of one picture (the background and its four shadow
// strips, the states of a button), and the background alone takes
// milliseconds to decode, so the pictures are decoded ahead, on a thread of
// their own, while the toolkit makes the window. They go with the last scope,
// and the window then keeps only what it draws.
class DecodedPictures {
public:
    DecodedPictures();
    ~DecodedPictures();
    DecodedPictures(const DecodedPictures&) = delete;
    DecodedPictures& operator=(const DecodedPictures&) = delete;

    // The picture whose encoded bytes start at source. While a scope lives it is
    // decoded (by decode) at most once: a picture another thread is decoding is
    // waited for. For the UI thread: the image shares its pixels with the kept
    // one (change it only through wxImage's own methods, which copy first), and
    // the UI library counts those shares without locks.
    static wxImage Find(const void* source, const std::function<wxImage()>& decode);
    // Decodes the picture ahead and keeps it, when a scope lives and nobody has
    // yet; any thread. Nothing of the picture stays with the caller.
    static void Prepare(const void* source, const std::function<wxImage()>& decode);
};

}  // namespace kv
