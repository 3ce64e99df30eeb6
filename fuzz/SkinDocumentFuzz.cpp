// Skin documents of any bytes: parsing and reading must never crash, hang or trip
// an assertion of the UI library.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <wx/init.h>

#include "launcher/ui/AssertionLog.h"
#include "launcher/ui/SkinLayout.h"

namespace kv {

namespace {

struct Setup {
    Setup() {
        wxInitialize();
        AssertionLog::Install([](const std::string&) { std::abort(); });
    }
};

}  // namespace

}  // namespace kv

using namespace kv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;
    wxXmlDocument document;
    if (!ParseSkinDocument(std::string_view(reinterpret_cast<const char*>(data), size), document))
        return 0;
    SkinLayout layout;
    layout.Read(document);
    for (SkinImage& image : layout.overlayImages)
        image.LoadImage();
    layout.background.LoadImage();
    layout.closeButton.up.LoadImage();
    return 0;
}
