#include "support/StandinServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

extern char** environ;

namespace kv {

namespace {

// How long Stop waits, after closing the server's input, before killing it.
constexpr int StopPatienceMs = 10000;

int OpenPidDescriptor(pid_t pid) {
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

}  // namespace

StandinServer::~StandinServer() {
    Stop();
}

std::string StandinServer::ProgramPath() {
    return std::string(KV_BUILD_DIR) + "/standin-server";
}

std::string StandinServer::HttpUrl(const std::string& pathAndQuery) const {
    return "http://127.0.0.1:" + std::to_string(httpPort) + pathAndQuery;
}

std::string StandinServer::HttpsUrl(const std::string& pathAndQuery) const {
    return "https://127.0.0.1:" + std::to_string(httpsPort) + pathAndQuery;
}

bool StandinServer::Start(const std::vector<std::string>& flags, Tls tls) {
    // One server per object; a second Start fails and leaves the running one alone.
    if (pid > 0) {
        error = "already started";
        return false;
    }
    std::vector<std::string> args = {ProgramPath(), "--log", LogFile()};
    // With TLS the server is asked to make a certificate in this object's folder.
    if (tls == StandinServer::Tls::With) {
        args.push_back("--make-cert");
        args.push_back(folder.Path());
    }
    args.insert(args.end(), flags.begin(), flags.end());
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    int input[2], output[2];
    // O_CLOEXEC keeps the test's ends out of the child; dup2 onto 0 and 1 clears the flag on the
    // copies the child keeps.
    if (pipe2(input, O_CLOEXEC) != 0) {
        error = "pipe failed";
        return false;
    }
    if (pipe2(output, O_CLOEXEC) != 0) {
        close(input[0]);
        close(input[1]);
        error = "pipe failed";
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    // Closes every descriptor from 3 up in the child.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);  // nothing else of the test leaks in
    int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The child's ends are closed here, so a read sees end of file once the server ends, and
    // stdinWriter alone holds its input open.
    close(input[0]);
    close(output[1]);
    if (spawned != 0) {
        pid = -1;
        close(input[1]);
        close(output[0]);
        error = "cannot start " + args[0] + ": " + std::strerror(spawned);
        return false;
    }
    // Kept open while the server runs; closing it in Stop ends the server's input.
    stdinWriter = input[1];
    pidDescriptor = OpenPidDescriptor(pid);
    bool ready = ReadPortLine(output[0]);
    close(output[0]);
    // Stop reaps a server that started but gave no usable ports.
    if (!ready)
        Stop();
    return ready;
}

bool StandinServer::ReadPortLine(int descriptor) {
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + startPatience;
    // The line may arrive over several reads; reading ends at the first newline.
    while (line.find('\n') == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd entry{descriptor, POLLIN, 0};
        // The time left is worked out again each pass, so the whole wait stays within
        // startPatience.
        if (left.count() <= 0 || poll(&entry, 1, static_cast<int>(left.count())) <= 0) {
            error = "the stand-in server printed no ports in time";
            return false;
        }
        char buffer[128];
        ssize_t got = read(descriptor, buffer, sizeof buffer);
        // 0 means the server closed its output, as when it exits.
        if (got <= 0) {
            error = "the stand-in server ended before printing its ports (see its message above)";
            return false;
        }
        line.append(buffer, static_cast<size_t>(got));
    }
    // Expects a first line like "http=8080 https=8443"; both numbers must be read and the HTTP
    // port be positive.
    if (std::sscanf(line.c_str(), "http=%d https=%d", &httpPort, &httpsPort) != 2 || httpPort <= 0) {
        error = "unexpected first line from the stand-in server: " + line;
        return false;
    }
    return true;
}

int StandinServer::Stop() {
    if (pid <= 0)
        return -1;
    close(stdinWriter);
    stdinWriter = -1;
    bool ended = false;
    // Without a pidfd there is no wait, and the server is killed at once.
    if (pidDescriptor >= 0) {
        pollfd entry{pidDescriptor, POLLIN, 0};
        ended = poll(&entry, 1, StopPatienceMs) > 0;
    }
    if (!ended)
        kill(pid, SIGKILL);
    int status = 0;
    // Reaps in both cases, so no zombie is left.
    waitpid(pid, &status, 0);
    if (pidDescriptor >= 0)
        close(pidDescriptor);
    pidDescriptor = -1;
    pid = -1;
    // Gives an exit code only when the server ended by itself within the wait; after a kill it
    // gives -1.
    return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> StandinServer::LogLines() const {
    std::vector<std::string> lines;
    std::ifstream in(LogFile());
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// Rereads the whole log every 2 ms until it has at least count lines.
bool StandinServer::WaitForLogLines(size_t count, std::chrono::milliseconds timeout) const {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (LogLines().size() < count) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace kv
