/*
 * Runs one launcher game in a runtime folder of its own and answers questions about what that run
 * left behind. The constructor creates the folder with owner-only access. Launch points
 * XDG_RUNTIME_DIR at that folder, and SocketFiles lists the sockets in its kelvane subfolder. The
 * window-record helpers read the client_position= line of the launcher's settings file. The
 * destructor finds the client's pid in its record and kills the client if it is still running.
 */
#include "SessionGame.h"

#include <signal.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace kv {

namespace fs = std::filesystem;

SessionGame::SessionGame() {
    fs::create_directories(RuntimeFolder());
    // The XDG base directory rules expect the runtime folder to belong to and be open only to its
    // user; replace sets exactly rwx for the owner.
    fs::permissions(RuntimeFolder(), fs::perms::owner_all, fs::perm_options::replace);
}

SessionGame::~SessionGame() {
    // ClientPid yields 0 when no pid line is there, and ProcessRuns rejects 0, so kill never gets
    // 0, which would signal the whole process group.
    const pid_t client = ClientPid(game.ClientRecord());
    if (ProcessRuns(client))
        ::kill(client, SIGKILL);
}

std::unique_ptr<LauncherProcess> SessionGame::Launch(const std::string& configUri,
                                                     std::map<std::string, std::string> environment) {
    // The map is taken by value, so the caller's copy stays as it was; any XDG_RUNTIME_DIR the
    // caller passed is overwritten.
    environment["XDG_RUNTIME_DIR"] = RuntimeFolder();
    return game.Launch({"--configURI", configUri}, environment);
}

std::vector<std::string> SessionGame::SocketFiles() const {
    std::vector<std::string> sockets;
    std::error_code error;
    // With the error_code overload, a kelvane folder the launcher has not yet made gives an empty
    // list instead of an exception.
    for (const auto& entry : fs::directory_iterator(RuntimeFolder() + "/kelvane", error)) {
        if (entry.is_socket())
            sockets.push_back(entry.path().filename());
    }
    return sockets;
}

bool SessionGame::ClientGot(const std::string& prefix) const {
    return HasLine(Record(), prefix);
}

std::string SessionGame::StoredWindowRecord() const {
    std::string record;
    WindowRecordFile(&record);
    return record;
}

void SessionGame::ForgetStoredWindowRecord() const {
    // A null record asks only for the file's path.
    const std::string file = WindowRecordFile(nullptr);
    // An empty path means no record line was found, so a settings file without a record is left in
    // place.
    if (!file.empty())
        fs::remove(file);
}

std::string SessionGame::WindowRecordFile(std::string* record) const {
    // The launcher's own settings file only: a temporary file beside it (a
    // store cut short) holds no record the launcher would read.
    const std::string file = LauncherProcess::ConfigHome(game.Home()) + "/Kelvane.conf";
    const std::string key = "client_position=";
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        // rfind at position 0 is a starts-with test.
        if (line.rfind(key, 0) != 0)
            continue;
        if (record != nullptr)
            *record = line.substr(key.size());
        return file;
    }
    return {};
}

bool HasLine(const std::vector<std::string>& record, const std::string& prefix) {
    for (const std::string& line : record) {
        if (line.rfind(prefix, 0) == 0)
            return true;
    }
    return false;
}

pid_t ClientPid(const std::vector<std::string>& record) {
    for (const std::string& line : record) {
        if (line.rfind("pid ", 0) == 0)
            return static_cast<pid_t>(std::stol(line.substr(4)));
    }
    return 0;
}

bool ProcessRuns(pid_t pid) {
    // Signal 0 only checks that the process exists; a failure of either kind, including a
    // permission refusal, reads as not running.
    return pid > 0 && ::kill(pid, 0) == 0;
}

int EndsWith(LauncherProcess& launcher) {
    int status = -1;
    // EXPECT rather than ASSERT lets the caller go on; on a timeout the status stays -1.
    EXPECT_TRUE(launcher.WaitForExit(E2eGame::kLaunchMs, status)) << "the launcher did not end";
    return status;
}

}  // namespace kv
