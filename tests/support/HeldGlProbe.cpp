/*
 * Writes a shell script that stands in for the graphics probe, and reads the files its runs leave.
 * Each run appends its pid to the runs file, publishes it in the pid file, checks every 20 ms for
 * the release file, then prints the answer. Pid and Runs read those files; Release creates the
 * release file, so waiting and later runs answer at once.
 */
#include "support/HeldGlProbe.h"

#include "support/TempDir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace kv {

namespace {

// The shell's word for text as it stands.
std::string Quoted(const std::string& text) {
    // Wraps in single quotes and turns each ' into '\'' (close, escaped quote, reopen): it's
    // becomes 'it'\''s'.
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

HeldGlProbe::HeldGlProbe(const std::string& folder, const std::string& answer)
    : program(folder + "/held-probe"),
      pidFile(folder + "/held-probe.pid"),
      runsFile(folder + "/held-probe.runs"),
      releaseFile(folder + "/held-probe.release") {
    const std::string lines[] = {
        "#!/bin/sh",
        "echo $$ >> " + Quoted(runsFile),
        // Written beside and renamed into place, so it is never read half-written.
        "echo $$ > " + Quoted(pidFile + ".new"),
        "mv " + Quoted(pidFile + ".new") + " " + Quoted(pidFile),
        "while [ ! -e " + Quoted(releaseFile) + " ]; do sleep 0.02; done",
        "printf '%s' " + Quoted(answer),
    };
    std::string script;
    for (const std::string& line : lines)
        script += line + "\n";
    WriteWholeFile(program, script);
    // Owner-only read, write and execute, so the launcher can run the script as a program.
    chmod(program.c_str(), 0700);
}

std::map<std::string, std::string> HeldGlProbe::Environment(int limitMs) const {
    // limitMs reaches the launcher as decimal text in the limit variable.
    return {{kProgramVariable, program}, {kLimitVariable, std::to_string(limitMs)}};
}

bool HeldGlProbe::WaitUntilStarted(int timeoutMs) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Pid() == 0) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

pid_t HeldGlProbe::Pid() const {
    std::string text;
    if (!ReadWholeFile(pidFile, text) || text.empty())
        return 0;
    // The script's rename means a present file holds a whole line; stol ignores the trailing
    // newline.
    return static_cast<pid_t>(std::stol(text));
}

int HeldGlProbe::Runs() const {
    std::string text;
    ReadWholeFile(runsFile, text);
    // Each run appends one line, so counting newlines counts runs.
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

void HeldGlProbe::Release() const {
    WriteWholeFile(releaseFile, "");
}

}  // namespace kv
