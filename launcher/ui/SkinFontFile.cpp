#include "launcher/ui/SkinFontFile.h"

#include <cmath>
#include <mutex>
#include <string>

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>
#include <wx/fontenum.h>

#include "libs/platform/FileDescriptor.h"
#include "resources/EmbeddedResources.h"

namespace kv {

namespace {

// The font file: an anonymous file in memory, open for the life of the
// process (the font system reads it lazily, by its descriptor's path). No
// file is ever left on disk, however the process ends.
int& FontDescriptor() {
    static int descriptor = -1;
    return descriptor;
}

// The resource's bytes in a file only this process can reach; its path, or
// empty on failure.
std::string WritePrivateCopy(const EmbeddedResource& resource) {
    const int descriptor = CreateMemoryFile("kelvane-font.otf");
    if (descriptor < 0)
        return std::string();
    if (!WriteAllBytes(descriptor, resource.data, resource.size)) {
        CloseDescriptor(descriptor);
        return std::string();
    }
    FontDescriptor() = descriptor;
    return DescriptorPath(descriptor);
}

// The font goes into the configuration the font map draws with (the UI
// library's own private fonts would read a second configuration, as long
// again).
bool AddToCurrentConfiguration(const std::string& path) {
    FcConfig* const config = FcConfigGetCurrent();
    return config != nullptr && FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(path.c_str()));
}

bool AddOnce(const std::string& resourceName) {
    const EmbeddedResource* resource = FindEmbeddedResource(resourceName);
    if (!resource || resource->size == 0)
        return false;
    const std::string path = WritePrivateCopy(*resource);
    return !path.empty() && AddToCurrentConfiguration(path);
}

// Whatever the UI thread's font map and the face list read before the font
// came is read again.
void ForgetFontsReadBefore() {
    PangoFontMap* const map = pango_cairo_font_map_get_default();
    if (map != nullptr && PANGO_IS_FC_FONT_MAP(map))
        pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(map));
    wxFontEnumerator::InvalidateCache();
}

}  // namespace

bool SkinFontFile::AddToFontSystem(const std::string& resourceName) {
    static std::once_flag once;
    static bool added = false;
    std::call_once(once, [&] { added = AddOnce(resourceName); });
    return added;
}

bool SkinFontFile::Register(const wxString& resourceName) {
    static bool forgotten = false;  // the UI thread's own
    const bool added = AddToFontSystem(resourceName.utf8_string());
    if (added && !forgotten) {
        forgotten = true;
        ForgetFontsReadBefore();
    }
    return added;
}

int SkinFontFile::CellHeightToPixels(int size, double dpi) {
    return static_cast<int>(std::trunc(size * dpi / 72.0 - 0.5));
}

}  // namespace kv
