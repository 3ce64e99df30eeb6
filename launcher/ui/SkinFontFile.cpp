#include "launcher/ui/SkinFontFile.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

#include <wx/font.h>
#include <wx/log.h>

#include "libs/files/TempFile.h"
#include "resources/EmbeddedResources.h"

namespace kv {

namespace {

// The font file. It is never committed to its target: it stays under its
// temporary name, and goes when the process ends normally.
std::unique_ptr<TempFile>& FontFile() {
    static std::unique_ptr<TempFile> file;
    return file;
}

// A new file only we can read, in the per-user runtime folder when there is one.
std::string WritePrivateCopy(const EmbeddedResource& resource) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = runtime && *runtime ? runtime : (tmp && *tmp ? tmp : "/tmp");
    auto file = std::make_unique<TempFile>(folder + "/kelvane-font.otf", folder + "/kelvane-font-XXXXXX.otf");
    const std::string_view bytes(reinterpret_cast<const char*>(resource.data), resource.size);
    // Left open: closing would first flush the file to disk, which a file read
    // back at once and dropped at exit does not need.
    if (!file->IsOpen() || !file->WriteAll(bytes))
        return std::string();
    FontFile() = std::move(file);
    return FontFile()->Path();
}

bool RegisterOnce(const wxString& resourceName) {
    const EmbeddedResource* resource = FindEmbeddedResource(resourceName.utf8_string());
    if (!resource || resource->size == 0)
        return false;
    const std::string path = WritePrivateCopy(*resource);
    if (path.empty())
        return false;
    wxLogNull quiet;  // a refused font would otherwise pop up a log window
    return wxFont::AddPrivateFont(wxString::FromUTF8(path));
}

}  // namespace

bool SkinFontFile::Register(const wxString& resourceName) {
    static std::once_flag once;
    static bool registered = false;
    std::call_once(once, [&] { registered = RegisterOnce(resourceName); });
    return registered;
}

int SkinFontFile::CellHeightToPixels(int size, double dpi) {
    return static_cast<int>(std::trunc(size * dpi / 72.0 - 0.5));
}

}  // namespace kv
