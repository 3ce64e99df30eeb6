/*
 * Finds a resource by scanning the compiled-in table in order, with ASCII letter case folded, and
 * returns the first entry that matches.
 */
#include "resources/EmbeddedResources.h"

namespace kv {

#include "EmbeddedTable.inc"

namespace {

// Only a to z are folded; every other byte, UTF-8 ones included, must match exactly.
char AsciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    // Names of different lengths never match, so a prefix alone finds nothing.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (AsciiUpper(a[i]) != AsciiUpper(b[i]))
            return false;
    }
    return true;
}

}  // namespace

const EmbeddedResource* FindEmbeddedResource(std::string_view name) {
    for (const EmbeddedResource& resource : kEmbeddedResources) {
        if (EqualIgnoringCase(resource.name, name))
            return &resource;
    }
    return nullptr;
}

std::span<const EmbeddedResource> EmbeddedResources() {
    return kEmbeddedResources;
}

}  // namespace kv
