#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>

namespace kv {

// The memory that decoders keeping a window of their own (an output that
// cannot take the expansion in place) share: however many streams expand at
// once and whatever dictionaries they were packed with, their windows
// together stay within one budget.
//
// Room is given in the order it is asked for: a claim that does not fit waits
// in line, and no later claim overtakes it, however small. The owner of a
// waiting claim holds nothing else of the budget meanwhile (a stream whose
// window finds no room is given up and started again once the room is
// granted), so those that hold room go on, give it back as they end, and the
// line moves for as long as they do. A claim larger than the whole budget is
// refused at once.
class LzmaWindowBudget {
public:
    // The process's budget: four windows of the strongest common presets.
    static constexpr uint64_t kProcessBytes = 256u << 20;

    // Bytes of a budget asked for: granted, and held until the claim goes; or
    // waiting in line, whose place is left when the claim goes. Either way the
    // budget must outlive it. An empty claim holds nothing.
    class Claim {
    public:
        Claim() = default;
        ~Claim() { Drop(); }
        Claim(Claim&& other) noexcept;
        Claim& operator=(Claim&& other) noexcept;

        bool Empty() const { return budget == nullptr; }
        uint64_t Bytes() const { return bytes; }
        bool Granted() const;
        // Waits in line until the room is granted or stopped() is true; true
        // when granted. stopped is asked again whenever the line moves and on
        // WakeWaiters, with the budget's lock held: it must not wait itself.
        bool WaitForTurn(const std::function<bool()>& stopped);

    private:
        friend class LzmaWindowBudget;
        Claim(LzmaWindowBudget& budget, uint64_t id, uint64_t bytes) : budget(&budget), id(id), bytes(bytes) {}
        void Drop();

        LzmaWindowBudget* budget = nullptr;
        uint64_t id = 0;
        uint64_t bytes = 0;
    };

    explicit LzmaWindowBudget(uint64_t bytes) : total(bytes) {}
    LzmaWindowBudget(const LzmaWindowBudget&) = delete;
    LzmaWindowBudget& operator=(const LzmaWindowBudget&) = delete;

    // The one all decoders share unless given another.
    static LzmaWindowBudget& Process();

    uint64_t Total() const { return total; }
    // Asks for bytes: granted at once when they fit and no claim waits, else
    // waiting at the end of the line. Empty when bytes exceed the whole budget.
    Claim Ask(uint64_t bytes);
    // Makes every waiting claim ask its stop condition again (after it has
    // changed).
    void WakeWaiters();

    // Bytes of the granted claims.
    uint64_t Held() const;
    // How many claims wait in line now.
    uint32_t Waiting() const;

private:
    struct Waiter {
        uint64_t id;
        uint64_t bytes;
    };

    // These with the mutex held.
    std::list<Waiter>::const_iterator Place(uint64_t id) const;
    bool InLine(uint64_t id) const;
    // Grants the claims at the head of the line while they fit.
    void GrantInTurn();
    void Drop(uint64_t id, uint64_t bytes);

    const uint64_t total;
    mutable std::mutex mutex;
    std::condition_variable lineMoved;
    uint64_t held = 0;
    uint64_t lastId = 0;
    std::list<Waiter> line;
};

}  // namespace kv
