#pragma once
#include <atomic>

namespace kv {

// The one open dialog of a kind that is open at most once: the dialog holds
// its slot from its construction to its destruction (or until it is being
// closed), so a second request finds it, and the launcher's end can close it.
// Read from any thread; held and released on the UI thread.
template <class Dialog>
class DialogSlot {
public:
    DialogSlot() = default;
    DialogSlot(const DialogSlot&) = delete;
    DialogSlot& operator=(const DialogSlot&) = delete;

    // The open dialog, or null.
    Dialog* Current() const { return open.load(); }
    void Hold(Dialog& dialog) { open = &dialog; }
    // Frees the slot when dialog still holds it (a newer one may hold it already).
    void Release(Dialog& dialog) {
        Dialog* self = &dialog;
        open.compare_exchange_strong(self, nullptr);
    }

private:
    std::atomic<Dialog*> open{nullptr};
};

}  // namespace kv
