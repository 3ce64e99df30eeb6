#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace kv {

struct GlProbeResult;

// What the OpenGL probe's child process writes back to the launcher: a fixed
// set of lines in a fixed order,
//   kelvane-gl-probe 1
//   library=0|1
//   context=0|1
//   major=<digits>
//   minor=<digits>
//   version=<text>
//   renderer=<text>
//   vendor=<text>
// each ended by a newline. The reader takes it as outside input.

// The most a whole answer may hold, and the longest text.
constexpr size_t kGlProbeAnswerMaxBytes = 4096;
constexpr size_t kGlProbeTextMaxBytes = 1024;

// The answer for a result; control characters in the driver's texts become
// spaces and long texts are cut, so the answer always reads back.
std::string FormatGlProbeAnswer(const GlProbeResult& result);

// Reads an answer: false (and result untouched) unless it is exactly the
// format above, within the limits.
bool ParseGlProbeAnswer(std::string_view answer, GlProbeResult& result);

}  // namespace kv
