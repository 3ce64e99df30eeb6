#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace kv {

// Tells whether the process that made a set of socket files still lives: the
// owner holds an exclusive lock (fcntl F_OFD_SETLK) on a lock file beside
// them from before it binds the first socket until it has removed the last,
// and the system drops the lock with the process. The lock is on the file
// itself, so whatever spelling of the folder, network namespace or process id
// another process sees, it finds the lock held while the owner lives.
class SocketOwnerLock {
public:
    // The name of the lock file for a set of sockets named stem.
    static std::string LockName(const std::string& stem) { return stem + ".lock"; }

    SocketOwnerLock() = default;
    // Releases the lock.
    ~SocketOwnerLock() { Release(); }
    SocketOwnerLock(const SocketOwnerLock&) = delete;
    SocketOwnerLock& operator=(const SocketOwnerLock&) = delete;

    // Takes the lock at path, making the file when it is missing. A process
    // that is removing leftovers of the same name holds it for a moment: that
    // is waited for (up to a second). 0 when held; EADDRINUSE when another
    // process keeps it: a live owner of the same name. Otherwise the errno
    // why the lock file cannot be made or opened (EMFILE, ENOSPC, EROFS,
    // EISDIR for a folder in its place, ELOOP for a link, EEXIST for another
    // kind of file): then this process cannot show that it owns the sockets,
    // and another could take them for leftovers or make its own in their
    // place. Where the system cannot lock the file at all, nothing is held
    // and the answer is 0: no other process can lock it either, so none
    // takes the sockets for leftovers.
    int Take(const std::string& path);
    // Removes the lock file and lets the lock go; nothing when none is held.
    void Release();

    // Removes the socket files at socketPaths and then the lock file at
    // lockPath, provided that no process holds that lock (its owner is gone,
    // or there never was one); the lock is held meanwhile, so an owner that
    // starts now waits until this is done. Nothing is removed when the lock
    // is held, cannot be taken, or the lock file is not a plain file. How
    // many socket files went.
    static size_t RemoveIfAbandoned(const std::string& lockPath, const std::vector<std::string>& socketPaths);

    // The stems of the lock files in folder (never a link or another kind of file).
    static std::vector<std::string> Stems(const std::string& folder);

private:
    int descriptor = -1;  // the lock file, locked; -1 when nothing is held
    std::string path;
};

}  // namespace kv
