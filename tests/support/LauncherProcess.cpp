/*
 * Spawns the launcher with HOME and XDG folders under a given root, waits on it through a pidfd,
 * and drives its error box with xdotool. The constructor merges this process's environment with
 * the run's folders and the caller's variables, spawns with the session signals reset, and opens a
 * pidfd. WaitForExit polls that pidfd, reaps once and caches the status; the destructor kills and
 * reaps whatever was not reaped. RunCommand is the shell helper under the xdotool calls.
 */
#include "support/LauncherProcess.h"

#include "support/TempDir.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

extern char** environ;

namespace kv {

namespace {

int OpenPidDescriptor(pid_t pid) {
    // Called through syscall; the descriptor it returns becomes readable once the process ends.
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

}  // namespace

LauncherProcess::LauncherProcess(const std::string& home, const std::vector<std::string>& arguments,
                                 const std::map<std::string, std::string>& environment, const std::string& program,
                                 const std::string& errorFile, const std::string& outputFile) {
    std::filesystem::create_directories(DataHome(home));
    std::filesystem::create_directories(ConfigHome(home));
    std::filesystem::create_directories(CacheHome(home));
    fatalTextPath = home + "/fatal-text.txt";
    // Removed first, so FatalText stays empty unless this run writes the file.
    std::remove(fatalTextPath.c_str());

    std::map<std::string, std::string> variables;
    // Entries without '=' are dropped; the run's own variables below replace inherited ones.
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const size_t equals = text.find('=');
        if (equals != std::string::npos)
            variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    variables["HOME"] = home;
    variables["XDG_DATA_HOME"] = DataHome(home);
    variables["XDG_CONFIG_HOME"] = ConfigHome(home);
    variables["XDG_CACHE_HOME"] = CacheHome(home);
    variables["KV_TEST_FATAL_TEXT_FILE"] = fatalTextPath;
    // Applied last, so the caller can override even HOME or the XDG folders.
    for (const auto& [name, value] : environment)
        variables[name] = value;

    const std::string executable = program.empty() ? std::string(KV_BUILD_DIR) + "/kelvane-launcher" : program;
    std::vector<std::string> argvText{executable};
    argvText.insert(argvText.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into argvText's strings, which must stay alive until the spawn.
    for (std::string& text : argvText)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    std::vector<std::string> envText;
    for (const auto& [name, value] : variables)
        envText.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& text : envText)
        envp.push_back(text.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    // An empty path leaves that stream as the test's own; otherwise the file is created or
    // truncated, owner-only.
    for (const auto& [descriptor, file] : {std::pair{STDERR_FILENO, &errorFile}, std::pair{STDOUT_FILENO, &outputFile}})
        if (!file->empty())
            ::posix_spawn_file_actions_addopen(&actions, descriptor, file->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Started as a desktop or a terminal starts it: the session's signals at
    // their default action, even when this test runs with one ignored (a
    // background job of a non-interactive shell ignores SIGINT).
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    sigset_t sessionSignals;
    sigemptyset(&sessionSignals);
    for (const int signal : {SIGTERM, SIGHUP, SIGINT})
        sigaddset(&sessionSignals, signal);
    ::posix_spawnattr_setsigdefault(&attributes, &sessionSignals);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    // posix_spawn reports failure through its return value, not errno; pid is filled only on
    // success.
    const int spawned = ::posix_spawn(&pid, executable.c_str(), &actions, &attributes, argv.data(), envp.data());
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    // pid -1 makes Started false and turns WaitForExit and the destructor into no-ops.
    if (spawned != 0) {
        pid = -1;
        return;
    }
    pidDescriptor = OpenPidDescriptor(pid);
}

LauncherProcess::~LauncherProcess() {
    // Kills only a child not yet reaped, then reaps it so no zombie remains.
    if (pid > 0 && !reaped) {
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    if (pidDescriptor >= 0)
        ::close(pidDescriptor);
}

bool LauncherProcess::WaitForExit(int timeoutMs, int& status) {
    if (pid <= 0)
        return false;
    if (!reaped) {
        // poll gives 0 on time-out and a negative value on error; both count as not ended.
        pollfd watch{pidDescriptor, POLLIN, 0};
        if (::poll(&watch, 1, timeoutMs) <= 0)
            return false;
        int raw = 0;
        // Reaps once; later calls return the cached status.
        if (::waitpid(pid, &raw, 0) != pid)
            return false;
        reaped = true;
        // A process ended by SIGKILL reports 128 + 9 = 137, as a shell does.
        exitStatus = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    }
    status = exitStatus;
    return true;
}

bool LauncherProcess::DismissErrorBox(int timeoutMs) {
    const std::string window = WaitForVisibleWindow("Error", timeoutMs);
    // Focuses the box and presses Return; timeout caps xdotool at 30 seconds.
    return !window.empty() && RunCommand("timeout 30 xdotool windowfocus --sync " + window + " key Return") == 0;
}

std::string LauncherProcess::FatalText() const {
    std::string text;
    ReadWholeFile(fatalTextPath, text);
    return text;
}

std::string WaitForVisibleWindow(const std::string& name, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Whole seconds left, rounded down and at least 1, become xdotool's own time limit.
        const auto left = std::chrono::duration_cast<std::chrono::seconds>(end - std::chrono::steady_clock::now());
        std::string window;
        RunCommand("timeout " + std::to_string(std::max<int64_t>(1, left.count())) +
                       " xdotool search --sync --onlyvisible --name '^" + name + "$' 2>/dev/null | head -1",
                   &window);
        // Keeps the first line without the newline head leaves.
        window = window.substr(0, window.find('\n'));
        // An empty result before the deadline means the search ended early, so it is retried after
        // 200 ms.
        if (!window.empty() || std::chrono::steady_clock::now() >= end)
            return window;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

int RunCommand(const std::string& command, std::string* output) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return -1;
    std::array<char, 256> buffer{};
    size_t got = 0;
    // Reads the pipe to its end so the command never blocks on writing, keeping the text only when
    // asked.
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        if (output != nullptr)
            output->append(buffer.data(), got);
    }
    const int status = ::pclose(pipe);
    // The shell's exit status; a shell killed by a signal gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace kv
