#pragma once
#include <string>

namespace kv {

// What OpenGL the machine offers, asked through EGL without a window: libEGL is
// loaded with dlopen at run time (no link-time dependency), a context is made on
// Mesa's surfaceless platform (or the default display), and the GL strings are read.
// A software renderer (llvmpipe) answers like a GPU.
struct GlProbeResult {
    bool libraryLoaded = false;  // libEGL.so.1 and its entry points were found
    bool contextMade = false;    // a context was made current and answered
    unsigned glMajor = 0;
    unsigned glMinor = 0;
    std::string version;   // GL_VERSION, "4.5 (Core Profile) Mesa 22.3.6"
    std::string renderer;  // GL_RENDERER, "llvmpipe (LLVM 15.0.6, 256 bits)"
    std::string vendor;    // GL_VENDOR
};

// Runs the probe. Leaves every signal handler of the process as it found it.
GlProbeResult ProbeOpenGl();

// "4.5 (Core Profile) Mesa 22.3.6" gives 4 and 5; false unless the text starts
// with "major.minor".
bool ParseGlVersion(const std::string& text, unsigned& major, unsigned& minor);

// The driver's part of a GL_VERSION text: what follows the version number and an
// optional profile in parentheses ("Mesa 22.3.6", "NVIDIA 535.104.05"); empty when none.
std::string GlDriverVersion(const std::string& text);

}  // namespace kv
