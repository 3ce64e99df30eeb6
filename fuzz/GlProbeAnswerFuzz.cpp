// The answer of the OpenGL probe's child process, read by the launcher.
#include "libs/platform/EglProbe.h"
#include "libs/platform/GlProbeAnswer.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace kv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    GlProbeResult result;
    ParseGlProbeAnswer(std::string_view(reinterpret_cast<const char*>(data), size), result);
    return 0;
}
