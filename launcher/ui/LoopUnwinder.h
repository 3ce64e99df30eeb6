#pragma once
#include <functional>
#include <memory>
#include <vector>

class wxDialog;
class wxTimer;

namespace kv {

// Runs a call on the UI thread once every loop nested in the main one has
// ended: the modal dialogs the UI library runs (the toolkit's message boxes
// and a picker's folder chooser included) and any other nested loop. A window
// destroyed under such a loop is freed at the loop's idle time while the
// handler that opened the loop, still on the stack below it, goes on using it
// (a picker's button, say, once its chooser returns). UI thread only.
class LoopUnwinder {
public:
    // How often the UI thread looks whether the loops have returned.
    static constexpr int kLookMs = 20;

    LoopUnwinder();
    ~LoopUnwinder();
    LoopUnwinder(const LoopUnwinder&) = delete;
    LoopUnwinder& operator=(const LoopUnwinder&) = delete;

    // Ends every nested loop, innermost first (a dialog as its Cancel would, a
    // box as its OK), and calls done once the UI thread is back in its main
    // loop: at once when it is there already. Calls asked for meanwhile run
    // in the order asked, all before a later call that finds no loop open.
    void EndLoopsThen(std::function<void()> done);
    // Calls wait for the loops to end.
    bool Waiting() const { return !waiting.empty(); }
    // No loop runs inside the main one (or no loop runs at all).
    static bool AtMainLoop();

private:
    void Look();
    void RunWaiting();
    void EndLoops();

    std::unique_ptr<wxTimer> timer;  // made when first needed: the UI library is up then
    std::vector<std::function<void()>> waiting;
    std::vector<wxDialog*> ended;  // dialogs already told to end, still in their loops
};

}  // namespace kv
