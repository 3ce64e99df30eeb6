#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "launcher/services/UiThread.h"
#include "libs/errors/RepeatedLogLine.h"

namespace kv {

// The launcher's message boxes, one at a time. A box asked for while another
// is open waits its turn and is opened from the event loop once that one has
// closed, never from inside the open box's own loop (where the client's next
// messages are handled). What waits is bounded: past the limit, and once the
// launcher's end has begun, a box is not shown but counted and logged. UI
// thread only.
class MessageBoxQueue {
public:
    // Shows one modal box and returns once it is answered.
    using Box = std::function<void()>;

    // Boxes waiting, at most.
    static constexpr size_t kMaxWaiting = 16;

    // ending tells whether the launcher's end has begun: boxes still waiting
    // then are dropped instead of being answered one by one.
    MessageBoxQueue(UiThread& ui, std::function<bool()> ending);

    // Shows the box now when none is open and none waits, else queues it.
    // summary names it in the log when it is not shown.
    void Show(const std::string& summary, Box box);

    // The boxes waiting are not shown but counted and logged, with why.
    void DropWaiting(const char* why);

    size_t Waiting() const { return waiting.size(); }
    bool BoxOpen() const { return open; }
    // Boxes not shown so far.
    uint64_t Dropped() const { return droppedLog.Count(); }

private:
    struct Pending {
        std::string summary;
        Box box;
    };

    void Run(const Box& box);
    void PostNext();
    void ShowNext();
    void Drop(const std::string& summary, const char* why);

    UiCalls calls;
    const std::function<bool()> ending;
    std::deque<Pending> waiting;
    bool open = false;
    bool nextPosted = false;
    RepeatedLogLine droppedLog;
};

}  // namespace kv
