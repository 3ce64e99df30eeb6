#pragma once
#include "launcher/services/SelfUpdate.h"

#include <condition_variable>
#include <mutex>
#include <optional>

namespace kv {

// The hand-over of the player's answer from the update dialog (UI thread) to
// the launch thread that waits for it. The flag keeps an answer given before
// the wait, or a spurious wake-up, from being lost or taken for an answer.
class UpdateAnswer {
public:
    // Forgets an earlier answer: the dialog is about to open.
    void Clear();
    // The dialog's answer (None when it goes without one). Any thread.
    void Give(UpdateChoice answer);
    // Waits for an answer; none when Stop came first.
    std::optional<UpdateChoice> Wait();
    // Wakes the wait and every later one for good (the launcher ends). Any thread.
    void Stop();

private:
    std::mutex mutex;
    std::condition_variable given;
    UpdateChoice choice = UpdateChoice::None;
    bool answered = false;
    bool stopped = false;
};

}  // namespace kv
