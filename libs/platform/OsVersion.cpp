/*
 * Turns the kernel's uname release text into major, minor and build numbers.
 */
#include "libs/platform/OsVersion.h"

#include <sys/utsname.h>

namespace kv {

namespace {

// Reads a decimal number at pos (at most 9 digits, so it fits 32 bits).
bool ReadNumber(const std::string& text, size_t& pos, uint32_t& value) {
    size_t start = pos;
    value = 0;
    // The 9-digit cap keeps value below 10^9; a longer run stops there, and the rest is left for
    // the caller's next check.
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < 9)
        value = value * 10 + static_cast<uint32_t>(text[pos++] - '0');
    return pos > start;
}

}  // namespace

bool ParseKernelRelease(const std::string& release, OsVersion& version) {
    OsVersion parsed;
    size_t pos = 0;
    // The major number must be followed by a dot: "6" alone or "6-rc" fails.
    if (!ReadNumber(release, pos, parsed.major) || pos >= release.size() || release[pos] != '.')
        return false;
    ++pos;
    if (!ReadNumber(release, pos, parsed.minor))
        return false;
    if (pos < release.size() && release[pos] == '.') {
        ++pos;
        // The third number is optional: "5.10.x" gives build 0, because ReadNumber zeroes value
        // before a failed read.
        ReadNumber(release, pos, parsed.build);
    }
    // version is written only when parsing succeeds.
    version = parsed;
    return true;
}

bool ReadOsVersion(OsVersion& version) {
    struct utsname names {};
    if (uname(&names) != 0)
        return false;
    return ParseKernelRelease(names.release, version);
}

}  // namespace kv
