#pragma once
#include <cstdint>
#include <string>

namespace kv {

// The running kernel's version, in place of the version RtlGetVersion gives:
// major, minor and the third number of the release text ("6.1.0-18-amd64").
struct OsVersion {
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t build = 0;
};

// Reads the kernel release with uname; false when that fails or the release
// text does not start with "major.minor".
bool ReadOsVersion(OsVersion& version);

// Parses a kernel release text: "6.1.0-18-amd64" gives 6, 1, 0; "5.10" gives
// 5, 10, 0. False unless it starts with two dot-separated decimal numbers.
bool ParseKernelRelease(const std::string& release, OsVersion& version);

}  // namespace kv
