#pragma once
#include <sys/types.h>

#include <map>
#include <string>

#include "libs/platform/EglProbe.h"
#include "libs/platform/GlProbeAnswer.h"

namespace kv {

// What a probe finds on a machine with software rendering: OpenGL 4.5.
inline GlProbeResult SoftwareRenderingGl() {
    GlProbeResult gl;
    gl.libraryLoaded = true;
    gl.contextMade = true;
    gl.glMajor = 4;
    gl.glMinor = 5;
    gl.version = "4.5 (Core Profile) Mesa 22.3.6";
    gl.renderer = "llvmpipe (LLVM 15.0.6, 256 bits)";
    gl.vendor = "Mesa";
    return gl;
}

// What a probe writes that found software rendering (usable), or a library
// but no context (no usable adapter). Inline: the test programs link the
// layer that formats it, this folder's library does not.
inline std::string GlProbeAnswerText(bool usable) {
    GlProbeResult noContext;
    noContext.libraryLoaded = true;
    return FormatGlProbeAnswer(usable ? SoftwareRenderingGl() : noContext);
}

// A graphics probe in place of the launcher's own (the program that
// KV_TEST_GL_PROBE names) that holds its answer until the test releases it, as
// a driver slow on its first start would: a shell script in a folder of the
// test's. Each run notes its process id once it has started, waits for the
// release, then writes the answer it was given, as the real probe does.
class HeldGlProbe {
public:
    static constexpr const char* kProgramVariable = "KV_TEST_GL_PROBE";
    static constexpr const char* kLimitVariable = "KV_TEST_GL_PROBE_LIMIT_MS";

    // answer: the probe's lines (GlProbeAnswerText, say).
    HeldGlProbe(const std::string& folder, const std::string& answer);

    const std::string& Program() const { return program; }
    // The environment that makes a launcher run this probe, with a time limit
    // beyond the test's patience: only the test's release answers it.
    std::map<std::string, std::string> Environment(int limitMs) const;
    // Waits until a run has started; false when none did within timeoutMs.
    bool WaitUntilStarted(int timeoutMs) const;
    // The process id of the run that started last; 0 before one has.
    pid_t Pid() const;
    // How many runs have started.
    int Runs() const;
    // Every run, now and later, answers at once.
    void Release() const;

private:
    std::string program;
    std::string pidFile;
    std::string runsFile;
    std::string releaseFile;
};

}  // namespace kv
