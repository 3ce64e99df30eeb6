#pragma once
#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace kv {

// The real launcher program (build/kelvane-launcher) started by a test, with its
// own HOME and XDG folders under a given root, on the test's X display.
//
// The fatal message box is read through the program's test-only environment
// variable KV_TEST_FATAL_TEXT_FILE (the launcher writes the box's text there
// just before showing it, and does nothing else with it), and answered with
// xdotool the way a player would press Return.
class LauncherProcess {
public:
    // Starts the launcher with arguments (without the program) and extra
    // environment variables; home is the folder that holds HOME and the XDG
    // folders of this run. program: another copy of the launcher (the build's
    // when empty). errorFile and outputFile: where its standard error and
    // output go (the test's own when empty).
    LauncherProcess(const std::string& home, const std::vector<std::string>& arguments,
                    const std::map<std::string, std::string>& environment = {}, const std::string& program = {},
                    const std::string& errorFile = {}, const std::string& outputFile = {});
    ~LauncherProcess();  // ends a launcher that still runs
    LauncherProcess(const LauncherProcess&) = delete;
    LauncherProcess& operator=(const LauncherProcess&) = delete;

    bool Started() const { return pid > 0; }
    pid_t Pid() const { return pid; }

    // Waits for the launcher's visible "Error" box and presses Return in it;
    // false when no box appeared in time (the default is a cap for a busy
    // machine).
    bool DismissErrorBox(int timeoutMs = 60000);
    // Waits for the process to end; false on time-out. status is the exit
    // status (0-255), or 128 + signal.
    bool WaitForExit(int timeoutMs, int& status);
    // The text of the last fatal message box; empty when none was shown.
    std::string FatalText() const;

    // XDG folders of the run.
    static std::string DataHome(const std::string& home) { return home + "/.local/share"; }
    static std::string ConfigHome(const std::string& home) { return home + "/.config"; }
    static std::string CacheHome(const std::string& home) { return home + "/.cache"; }

private:
    pid_t pid = -1;
    int pidDescriptor = -1;
    bool reaped = false;
    int exitStatus = -1;
    std::string fatalTextPath;
};

// Runs a shell command with a time-out; its exit status, or -1.
int RunCommand(const std::string& command, std::string* output = nullptr);

// The id of the first visible window whose name is exactly name, as xdotool
// gives it; empty when none came within timeoutMs. A search that ends early
// (xdotool gives up on an X error when a window goes while it looks) is
// started again.
std::string WaitForVisibleWindow(const std::string& name, int timeoutMs);

}  // namespace kv
