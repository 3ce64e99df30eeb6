#pragma once
#include <cstddef>
#include <cstdint>

namespace kv {

// Shortens a source path for display, in place (path holds at most capacity
// bytes with its terminating zero): back-slashes become "/", the build's source
// folder and the separator after it are removed, and a path into a known
// library folder becomes "<...>" from that folder on. Allocates nothing.
void ShortenSourcePath(char* path, size_t capacity);

// "path(line) " with the path shortened, written into out (cut to capacity);
// empty for a null file. Returns the length written. Allocates nothing.
size_t FormatSourcePrefix(char* out, size_t capacity, const char* file, int32_t line);

// The folder of the build's source tree.
const char* BuildSourceRoot();

}  // namespace kv
