// "preferences.cfg" is the player's to edit: read any bytes as the file, and
// check that what was read is written back and read again unchanged.
#include "launcher/settings/PreferencesStore.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace kv {

namespace {

// A descriptor holding the bytes, as the file would, without touching a disk.
int DescriptorWith(std::string_view bytes) {
    int descriptor = memfd_create("preferences", MFD_CLOEXEC);
    if (descriptor < 0)
        std::abort();
    while (!bytes.empty()) {
        ssize_t written = write(descriptor, bytes.data(), bytes.size());
        if (written <= 0)
            std::abort();
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    lseek(descriptor, 0, SEEK_SET);
    return descriptor;
}

PreferencesStore::Entries ParseBytes(std::string_view bytes) {
    int descriptor = DescriptorWith(bytes);
    PreferencesStore::Entries entries;
    PreferencesStore::Parse(descriptor, entries);
    close(descriptor);
    return entries;
}

}  // namespace

}  // namespace kv

using namespace kv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    PreferencesStore::Entries entries = ParseBytes(input);
    for (const auto& [key, value] : entries) {
        if (key.find_first_of("=\r\n") != std::string::npos || value.find_first_of("\r\n") != std::string::npos)
            std::abort();
    }
    if (ParseBytes(PreferencesStore::Serialize(entries)) != entries)
        std::abort();
    return 0;
}
