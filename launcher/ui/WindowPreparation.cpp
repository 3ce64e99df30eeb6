/*
 * Prepares the launcher window's skin, pictures and font off the UI thread. The constructor starts
 * a picture-decoding thread, reads the built-in skin and starts an asynchronous font measurement,
 * then registers itself as the living preparation. The static accessors reuse its results when
 * they match, and otherwise work things out on the spot. The destructor unregisters the
 * preparation and waits for both tasks.
 */
#include "launcher/ui/WindowPreparation.h"

#include <system_error>

#include <fontconfig/fontconfig.h>

#include "launcher/ui/SkinFontFile.h"
#include "launcher/ui/SkinImage.h"
#include "resources/EmbeddedResources.h"

namespace kv {

namespace {

// The preparation alive now; the UI thread's alone.
WindowPreparation* gLiving = nullptr;

}  // namespace

WindowPreparation::WindowPreparation() {
    // The PNG handler is registered on the UI thread before the decoding thread starts.
    AddPngHandler();  // before the thread decodes
    try {
        // If this throws, pictureThread stays unjoinable, and the destructor skips the join.
        pictureThread = std::thread(&WindowPreparation::DecodePictures);
    } catch (const std::system_error&) {
        // No thread to spare: the window decodes for itself.
    }
    if (SkinLayout read; ReadBuiltinSkin(read))
        skin = std::move(read);
    if (skin && !skin->font.name.empty()) {
        // Kept so that SkinFontPoints reuses the measurement only for the same request.
        fontRequest = SkinFontSize::RequestFor(skin->font);
        try {
            // Shared, so get may be called more than once; a plain future gives its value only
            // once.
            fontPoints = std::async(std::launch::async, &WindowPreparation::PrepareFont, skin->font.name.utf8_string(),
                                    fontRequest)
                             .share();
        } catch (const std::system_error&) {
            // The window adds and measures the font itself.
        }
    }
    // Registered last, so the accessors never see a half-built preparation.
    gLiving = this;
}

WindowPreparation::~WindowPreparation() {
    // Unregistered first, so the accessors fall back to working the values out themselves.
    gLiving = nullptr;
    if (pictureThread.joinable())
        pictureThread.join();
    if (fontPoints.valid())
        fontPoints.wait();
}

bool WindowPreparation::BuiltinSkin(SkinLayout& layout) {
    if (gLiving == nullptr || !gLiving->skin)
        return ReadBuiltinSkin(layout);
    layout = *gLiving->skin;
    return true;
}

std::optional<int> WindowPreparation::SkinFontPoints(const SkinFontSize::Request& request) {
    // Blocks until the font thread has measured.
    if (gLiving != nullptr && gLiving->fontPoints.valid() && gLiving->fontRequest == request)
        return gLiving->fontPoints.get();
    return SkinFontSize::Measure(request);
}

void WindowPreparation::DecodePictures() {
    for (const EmbeddedResource& resource : EmbeddedResources()) {
        if (IsPngResource(resource))
            DecodedPictures::Prepare(resource.data, [&resource] { return DecodePngResource(resource); });
    }
}

std::optional<int> WindowPreparation::PrepareFont(const std::string& resourceName,
                                                  const SkinFontSize::Request& request) {
    // The font configuration is read on this thread, off the UI thread.
    FcInit();
    if (!SkinFontFile::AddToFontSystem(resourceName))
        return std::nullopt;
    return SkinFontSize::Measure(request);
}

}  // namespace kv
