/*
 * Shortens source paths in fixed buffers. Back-slashes become "/", the build root is cut off, and
 * the first matching library pattern rewrites the rest as a bracketed name. FormatSourcePrefix
 * applies this to a copy of the file name and adds the line number.
 */
#include "libs/errors/SourcePath.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "BuildConfig.h"

namespace kv {

namespace {

struct SourcePattern {
    const char* pattern;
    const char* replacement;
};

// Patterns are tried in order and the first match wins. The eastl folder comes before its parent
// folder so that it gets the "eastl" replacement.
constexpr SourcePattern kPatterns[] = {
    {"devplatform/3rdpartylibs/cpp/eastl/include/eastl/", "eastl"},
    {"devplatform/3rdpartylibs/cpp/", ""},
    {"/vc/include/", ""},
    {"/vctools/crt/", ""},
    {"/vc/tools", ""},
    {"/VC/Tools", ""},
};

// Fails as soon as the text ends before the prefix does, so a path shorter than the root never
// matches.
bool StartsWithIgnoringCase(const char* text, const char* start, size_t length) {
    for (size_t i = 0; i < length; ++i)
        if (text[i] == '\0' ||
            std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(start[i])))
            return false;
    return true;
}

// memmove because source and destination overlap; the +1 moves the terminating zero as well.
void RemoveFront(char* path, size_t count) {
    std::memmove(path, path + count, std::strlen(path + count) + 1);
}

// "<", what stands from the pattern on (its leading "/" dropped, no letter of
// it), ">"; with a replacement: "<", the replacement, "/", what follows the
// pattern, ">".
void Bracket(char* path, size_t capacity, const char* at, const SourcePattern& pattern) {
    // The result is built in a separate buffer because `at` points into path, which the final copy
    // overwrites.
    char shortened[1024];
    const size_t patternLength = std::strlen(pattern.pattern);
    if (pattern.replacement[0] == '\0') {
        const char* from = at[0] == '/' ? at + 1 : at;
        std::snprintf(shortened, sizeof shortened, "<%s>", from);
    } else {
        // For example, ".../3rdpartylibs/cpp/eastl/include/eastl/vector.h" becomes
        // "<eastl/vector.h>".
        const char* rest = at + patternLength;
        std::snprintf(shortened, sizeof shortened, "<%s/%s>", pattern.replacement, rest);
    }
    // Copying back through snprintf cuts the result to capacity and always terminates it.
    std::snprintf(path, capacity, "%s", shortened);
}

}  // namespace

const char* BuildSourceRoot() {
    return KV_SOURCE_DIR;
}

void ShortenSourcePath(char* path, size_t capacity) {
    if (path == nullptr || capacity == 0)
        return;
    for (char* c = path; *c; ++c)
        if (*c == '\\')
            *c = '/';
    const char* root = BuildSourceRoot();
    const size_t rootLength = std::strlen(root);
    // The root is compared case-insensitively, and an empty root strips nothing.
    if (rootLength > 0 && StartsWithIgnoringCase(path, root, rootLength)) {
        RemoveFront(path, rootLength);
        if (path[0] == '/')
            RemoveFront(path, 1);
    }
    // Only the first matching pattern is applied; the function returns right after bracketing.
    for (const SourcePattern& pattern : kPatterns) {
        if (const char* at = std::strstr(path, pattern.pattern)) {
            Bracket(path, capacity, at, pattern);
            return;
        }
    }
}

size_t FormatSourcePrefix(char* out, size_t capacity, const char* file, int32_t line) {
    if (out == nullptr || capacity == 0)
        return 0;
    out[0] = '\0';
    if (file == nullptr)
        return 0;
    char path[1024];
    // The caller's string is copied into a local buffer (cut at 1023 bytes) and shortened there,
    // so the caller's string is left unchanged.
    std::snprintf(path, sizeof path, "%s", file);
    ShortenSourcePath(path, sizeof path);
    const int length = std::snprintf(out, capacity, "%s(%" PRId32 ") ", path, line);
    if (length < 0)
        return 0;
    // Returns the count actually stored, not the count snprintf wanted, when out is too small.
    return std::min(static_cast<size_t>(length), capacity - 1);
}

}  // namespace kv
