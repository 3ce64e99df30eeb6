#pragma once
#include <thread>

#include "launcher/ui/DecodedPictures.h"

namespace kv {

// What the launcher window needs that needs nothing of the UI library, done on
// a thread of its own while the toolkit makes the window's frame: the font
// system's configuration read and the embedded pictures decoded. Make one on
// the UI thread, after the last change to the environment (the font system
// reads it), and keep it until the window is made: its pictures go with it.
class WindowPreparation {
public:
    WindowPreparation();
    ~WindowPreparation();
    WindowPreparation(const WindowPreparation&) = delete;
    WindowPreparation& operator=(const WindowPreparation&) = delete;

private:
    static void Prepare();

    DecodedPictures pictures;
    std::thread thread;
};

}  // namespace kv
