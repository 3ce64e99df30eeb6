/*
 * Ties two PipeChannels, one per direction, to one name, and owns the state they consult: the
 * suppress and closing flags that gate their notifications, and the owner lock a server takes once
 * for both sockets. A server calls Listen before starting the channels. Each channel's Listen goes
 * through HoldServerSockets, so the first takes the lock and the second reuses its result. Close
 * and Shutdown stop both channels silently, and Shutdown also joins their threads. The static
 * helpers list, name and clean up server files in the runtime folder.
 */
#include "libs/pipes/PipeConnection.h"

#include <cerrno>
#include <set>
#include <string_view>

#include "libs/platform/PipeSocket.h"

namespace kv {

PipeConnection::PipeConnection(const std::string& name, bool server)
    : name(name), reading(*this, server, false), writing(*this, server, true) {}

PipeConnection::~PipeConnection() {
    Shutdown();
}

void PipeConnection::OnOpenFailed() {
    // While this is set, a channel's NotifyEnded returns early, so an open failure is not followed
    // by a disconnect report.
    suppress = true;
}

void PipeConnection::Close() {
    reading.Stop(true);
    writing.Stop(true);
    // Cleared only after both silent stops, so later ends are reported again; Close reports this
    // end itself just below.
    suppress = false;
    if (!closing)
        OnDisconnected();
}

void PipeConnection::Shutdown() {
    // Set before the stops so no channel notifies during teardown; Join detaches instead of
    // joining when called on a channel's own thread.
    closing = true;
    reading.Stop(true);
    writing.Stop(true);
    suppress = false;
    reading.Join();
    writing.Join();
}

int PipeConnection::Listen(const std::string& serverName) {
    name = serverName;
    listened = true;
    int problem = reading.Listen();
    if (problem == 0)
        problem = writing.Listen();
    // Drops both listeners and the lock, and clears ownerAsked so that a later call with another
    // name takes the lock afresh.
    if (problem != 0) {
        reading.CloseListener();
        writing.CloseListener();
        std::lock_guard lock(ownerMutex);
        ownerLock.Release();
        ownerAsked = false;
    }
    return problem;
}

std::string PipeConnection::OwnerLockPath(const std::string& name) {
    const std::string folder = PipeSocket::RuntimeFolder();
    return folder.empty() ? std::string() : folder + "/" + SocketOwnerLock::LockName(name);
}

int PipeConnection::RuntimeFolderError() {
    std::string folder;
    const int problem = PipeSocket::RuntimeFolderProblem(folder);
    return problem != 0 ? problem : ENOENT;  // made usable since: the caller still has no path
}

int PipeConnection::HoldServerSockets() {
    std::lock_guard lock(ownerMutex);
    // Decided once under the mutex: the second channel's Listen gets the first one's result
    // without taking the lock again.
    if (!ownerAsked) {
        ownerAsked = true;
        const std::string path = OwnerLockPath(name);
        ownerProblem = path.empty() ? RuntimeFolderError() : ownerLock.Take(path);
    }
    return ownerProblem;
}

std::vector<std::string> PipeConnection::ServerNamesInFolder() {
    const std::string folder = PipeSocket::RuntimeFolder();
    if (folder.empty())
        return {};
    std::set<std::string> names;
    for (const std::string& socket : PipeSocket::SocketNames(folder)) {
        const std::string_view file = socket;
        // The size check skips a bare "_i"; the set merges "a_i" and "a_o" into one "a" and sorts
        // the names.
        if (file.size() > 2 && (file.ends_with("_i") || file.ends_with("_o")))
            names.emplace(file.substr(0, file.size() - 2));
    }
    for (std::string& stem : SocketOwnerLock::Stems(folder))
        names.insert(std::move(stem));
    return {names.begin(), names.end()};
}

std::vector<std::string> PipeConnection::ServerFiles(const std::string& name) {
    return {PipeChannel::PipePath(name, true), PipeChannel::PipePath(name, false), OwnerLockPath(name)};
}

size_t PipeConnection::RemoveAbandonedServer(const std::string& name) {
    const std::string lockPath = OwnerLockPath(name);
    if (lockPath.empty())
        return 0;
    return SocketOwnerLock::RemoveIfAbandoned(lockPath,
                                              {PipeChannel::PipePath(name, true), PipeChannel::PipePath(name, false)});
}

}  // namespace kv
