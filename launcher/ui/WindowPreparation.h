#pragma once
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "launcher/ui/DecodedPictures.h"
#include "launcher/ui/SkinFontSize.h"
#include "launcher/ui/SkinLayout.h"

namespace kv {

// What the launcher window needs that needs nothing of the UI library, done on
// threads of their own while the toolkit makes the window's frame: the
// embedded pictures decoded on one; on the other the font system's
// configuration read, the skin font added to it and its size measured. Make
// one on the UI thread, after the last change to the environment (the font
// system reads it), and keep it until the window is made: its pictures go with
// it. Until the window asks for the font's size, the UI thread does not reach
// the font system (nothing before the window's font does).
class WindowPreparation {
public:
    WindowPreparation();
    ~WindowPreparation();
    WindowPreparation(const WindowPreparation&) = delete;
    WindowPreparation& operator=(const WindowPreparation&) = delete;

    // UI thread: the program's own skin, as the living preparation read it, or
    // read now; false when it is missing, malformed or refused.
    static bool BuiltinSkin(SkinLayout& layout);
    // UI thread: the skin font's point size for request, as SkinFontSize
    // measures it: measured ahead when the living preparation was made for
    // that request (waited for), measured now otherwise.
    static std::optional<int> SkinFontPoints(const SkinFontSize::Request& request);

private:
    static void DecodePictures();
    static std::optional<int> PrepareFont(const std::string& resourceName, const SkinFontSize::Request& request);

    DecodedPictures pictures;
    std::optional<SkinLayout> skin;
    SkinFontSize::Request fontRequest;
    std::shared_future<std::optional<int>> fontPoints;
    std::thread pictureThread;
};

}  // namespace kv
