#include "launcher/ui/SkinFontFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <mutex>
#include <string>

#include <wx/font.h>
#include <wx/log.h>

#include "resources/EmbeddedResources.h"

namespace {

// Removes the font file when the process ends normally.
struct FontFileOwner {
    std::string path;
    ~FontFileOwner() {
        if (!path.empty())
            unlink(path.c_str());
    }
};

FontFileOwner& Owner() {
    static FontFileOwner owner;
    return owner;
}

bool WriteAll(int fd, const unsigned char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// A new file only we can read, in the per-user runtime folder when there is one.
std::string WritePrivateCopy(const EmbeddedResource& resource) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = runtime && *runtime ? runtime : (tmp && *tmp ? tmp : "/tmp");
    std::string path = folder + "/kelvane-font-XXXXXX.otf";
    const int fd = mkstemps(path.data(), 4);
    if (fd < 0)
        return std::string();
    const bool ok = WriteAll(fd, resource.data, resource.size);
    close(fd);
    if (!ok) {
        unlink(path.c_str());
        return std::string();
    }
    return path;
}

bool RegisterOnce(const wxString& resourceName) {
    const EmbeddedResource* resource = FindEmbeddedResource(resourceName.utf8_string());
    if (!resource || resource->size == 0)
        return false;
    const std::string path = WritePrivateCopy(*resource);
    if (path.empty())
        return false;
    Owner().path = path;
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
