// The GPU fixture reader takes a file named by the environment.
#include "libs/platform/GpuFixture.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace kv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    GpuFixture fixture;
    std::string error;
    ParseGpuFixture(std::string(reinterpret_cast<const char*>(data), size), fixture, error);
    return 0;
}
