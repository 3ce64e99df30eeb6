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

// What one list of kept moves may hold, whatever the client announces: moves
// and bytes of their paths. Past it a move is still counted but not kept, so
// it cannot be tried again at exit.
class MoveBudget {
public:
    static constexpr size_t kMaxMoves = 16384;
    static constexpr size_t kMaxPathBytes = size_t{8} << 20;

    // Whether the move fits; when it does, it is counted in.
    bool Take(std::string_view source, std::string_view target);
    void Give(const FileMove& move);
    void Clear() { moves = bytes = 0; }

private:
    size_t moves = 0;
    size_t bytes = 0;
};

// Why an announced move is not kept.
enum class MoveKept { Kept, PathTooLong, ListFull };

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
    // Counts the announced move and keeps it while its paths are within the
    // system's limit and the batch's budget allows.
    MoveKept Queue(const std::string& source, const std::string& target);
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
    MoveBudget budget;  // of pending
};

}  // namespace kv
