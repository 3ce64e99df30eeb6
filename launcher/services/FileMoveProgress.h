#pragma once
#include <cstdint>

namespace kv {

// The window that shows the player how far the client's file moves are (UI thread).
class FileMoveProgress {
public:
    virtual ~FileMoveProgress() = default;
    // Opens the window when none is open, else moves its bar: finished of total moves.
    virtual void Show(uint32_t finished, uint32_t total) = 0;
    // Closes the window when one is open.
    virtual void Close() = 0;
};

}  // namespace kv
