#include "launcher/ui/WindowPreparation.h"

#include <system_error>

#include <fontconfig/fontconfig.h>

#include "launcher/ui/SkinImage.h"
#include "resources/EmbeddedResources.h"

namespace kv {

WindowPreparation::WindowPreparation() {
    AddPngHandler();  // before the thread decodes
    try {
        thread = std::thread(&WindowPreparation::Prepare);
    } catch (const std::system_error&) {
        // No thread to spare: the window decodes and reads for itself.
    }
}

WindowPreparation::~WindowPreparation() {
    if (thread.joinable())
        thread.join();
}

void WindowPreparation::Prepare() {
    for (const EmbeddedResource& resource : EmbeddedResources()) {
        if (IsPngResource(resource))
            DecodedPictures::Prepare(resource.data, [&resource] { return DecodePngResource(resource); });
    }
    FcInit();
}

}  // namespace kv
