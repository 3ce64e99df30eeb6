#pragma once
#include <string>

namespace kv {

// What the client reports of the moves of its files into new folders (UI thread).
class FileMoveEvents {
public:
    virtual ~FileMoveEvents() = default;
    virtual void Begin() = 0;
    virtual void Queued(const std::string& source, const std::string& target) = 0;
    virtual void Result(int runtimeError, int windowsError, const std::string& source, const std::string& target) = 0;
    virtual void End() = 0;
    // A batch has begun and is not complete: quitting waits.
    virtual bool Running() const = 0;
    // The launcher named these folders to the client (at the handshake, or as
    // the targets of a move): the moves it tries again at exit stay inside them.
    virtual void FoldersGiven(const std::string& cacheFolder, const std::string& userFolder) = 0;
};

}  // namespace kv
