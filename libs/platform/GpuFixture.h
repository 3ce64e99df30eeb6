#pragma once
#include <cstdint>
#include <string>

namespace kv {

// A described machine for tests: when the environment variable KV_GPU_FIXTURE
// names a file, the GPU probe reads the adapter from it instead of the system.
// The file has one "key=value" per line; blank lines and lines starting with "#"
// are skipped. Keys (all optional):
//   gl_version        "major.minor" of the OpenGL the adapter offers, or "none"
//   vendor_id, device_id, subsys_id, revision   hexadecimal, "0x" optional
//   driver            kernel driver name
//   description       adapter / driver description
//   driver_version    display driver version text
//   driver_date       seconds since 1970-01-01 UTC, may be negative
//   video_memory_mib  decimal

inline constexpr const char* kGpuFixtureVariable = "KV_GPU_FIXTURE";

struct GpuFixture {
    bool hasGl = false;
    unsigned glMajor = 0;
    unsigned glMinor = 0;
    uint32_t vendorId = 0;
    uint32_t deviceId = 0;
    uint32_t subsysId = 0;
    uint32_t revision = 0;
    std::string driver;
    std::string description;
    std::string driverVersion;
    int64_t driverDate = 0;
    uint32_t videoMemoryMiB = 0;
};

// Parses a fixture text. False with error set on an unknown key, a line without
// "=", a value that does not read, or a text over 64 KiB.
bool ParseGpuFixture(const std::string& text, GpuFixture& fixture, std::string& error);

// Reads and parses the file at path.
bool ReadGpuFixture(const std::string& path, GpuFixture& fixture, std::string& error);

}  // namespace kv
