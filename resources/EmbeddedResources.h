#pragma once
#include <cstddef>
#include <span>
#include <string_view>

namespace kv {

// A file compiled into the program (see resources/CMakeLists.txt for the names).
struct EmbeddedResource {
    const char* name;
    const unsigned char* data;
    size_t size;
};

// The resource of that name, letter case ignored ("client_loading_app_background" finds
// "CLIENT_LOADING_APP_BACKGROUND"); nullptr when there is none.
const EmbeddedResource* FindEmbeddedResource(std::string_view name);
// Every resource compiled in.
std::span<const EmbeddedResource> EmbeddedResources();

}  // namespace kv
