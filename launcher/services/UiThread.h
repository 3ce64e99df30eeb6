#pragma once
#include <functional>
#include <memory>

namespace kv {

// The thread every window lives on.
class UiThread {
public:
    virtual ~UiThread() = default;
    // Runs call on the UI thread, after every call posted before it.
    virtual void Post(std::function<void()> call) = 0;
    virtual bool IsCurrent() const = 0;
};

// Posts calls of one object to the UI thread and drops those that arrive once
// the object is gone. The object holds it as a member (destroyed with it); a
// posted call checks on arrival, on the UI thread, that its owner still lives.
// Owners are destroyed on the UI thread, so no call can run while its owner is
// being destroyed.
class UiCalls {
public:
    explicit UiCalls(UiThread& ui) : ui(ui) {}
    UiCalls(const UiCalls&) = delete;
    UiCalls& operator=(const UiCalls&) = delete;

    void Post(std::function<void()> call) {
        ui.Post([owner = std::weak_ptr<char>(alive), call = std::move(call)] {
            if (owner.lock())
                call();
        });
    }
    // Post packed for a thread of another part: any thread may run it, also
    // once this object is gone (the call posted then is dropped on arrival).
    // The UI thread's object must outlive the threads that run it.
    std::function<void()> Deferred(std::function<void()> call) const {
        return [&ui = ui, owner = std::weak_ptr<char>(alive), call = std::move(call)] {
            ui.Post([owner, call] {
                if (owner.lock())
                    call();
            });
        };
    }
    bool OnUiThread() const { return ui.IsCurrent(); }
    // Drops every call posted so far and every later one.
    void Revoke() { alive.reset(); }

private:
    UiThread& ui;
    std::shared_ptr<char> alive = std::make_shared<char>();
};

}  // namespace kv
