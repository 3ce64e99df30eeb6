#pragma once
#include "libs/heap/PoolAllocator.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

class ConfigView;

// One move the client announced, with the paths as it named them (pooled:
// a batch may hold many short-lived paths).
struct FileMove {
    PoolString source;
    PoolString target;
    bool failed = false;  // the client reported it failed

    // The same move: both paths equal byte by byte (on Linux two names that
    // differ in case are two files).
    bool SameMove(std::string_view otherSource, std::string_view otherTarget) const {
        return source == otherSource && target == otherTarget;
    }
};
using FileMoveList = std::vector<FileMove>;

// The launcher's count of one batch of the client's file moves: begun, each
// move announced and its result, ended. It keeps the moves without a
// successful result, to be tried again at exit. UI thread only.
class FileMoveBatch {
public:
    // A batch starts out finished, not begun.
    FileMoveBatch() = default;

    // The client began a batch: counters 0, no pending moves; the failed moves
    // of what was there before are handed back (the player was told they will
    // be tried again).
    FileMoveList Begin();
    void Queue(const std::string& source, const std::string& target);
    // A result: a failure counts and marks the move; a success counts and
    // removes the first pending move that is the same.
    void Result(bool failed, const std::string& source, const std::string& target);
    void End() { ended = true; }
    // Finishes the batch once it has ended and every announced move has a
    // result; true when it is finished.
    bool Finish();

    // Quitting and the options wait while this holds.
    bool Running() const { return started && (!ended || done + failed < total); }
    bool Started() const { return started; }
    bool Ended() const { return ended; }
    bool Finished() const { return finished; }
    uint32_t Done() const { return done; }
    uint32_t Failed() const { return failed; }
    uint32_t Total() const { return total; }
    const FileMoveList& Pending() const { return pending; }
    // The pending moves, leaving none.
    FileMoveList TakePending();

    // What the player reads about a failed move (at most 1023 bytes): the file
    // name, the system's text of the error, and that the move is tried again at exit.
    static std::string ErrorText(const ConfigView& config, int runtimeError, int windowsError,
                                 const std::string& source);
    // The part of the client's path after its last "/", "\" or ":" (the client
    // may name Windows paths); the whole path when it has none.
    static std::string_view FileName(std::string_view path);

private:
    bool started = false;
    bool ended = true;
    bool finished = true;
    uint32_t done = 0;
    uint32_t failed = 0;
    uint32_t total = 0;
    FileMoveList pending;
};

}  // namespace kv
