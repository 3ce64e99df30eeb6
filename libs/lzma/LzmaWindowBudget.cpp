/*
 * Shares one byte budget for decoder windows among claims, first come first served. Ask grants a
 * claim at once only when the line is empty and the bytes fit; otherwise the claim joins the line.
 * A claim's Drop frees its bytes or takes it out of the line, then grants from the front while
 * claims fit and wakes every waiter. One mutex guards held, line and lastId, and a claim counts as
 * granted once it is out of the line.
 */
#include "libs/lzma/LzmaWindowBudget.h"

#include <algorithm>
#include <utility>

namespace kv {

LzmaWindowBudget::Claim::Claim(Claim&& other) noexcept
    : budget(std::exchange(other.budget, nullptr)), id(other.id), bytes(other.bytes) {}

LzmaWindowBudget::Claim& LzmaWindowBudget::Claim::operator=(Claim&& other) noexcept {
    if (this != &other) {
        // The claim held before gives back its bytes, or leaves the line, before taking the
        // other's.
        Drop();
        budget = std::exchange(other.budget, nullptr);
        id = other.id;
        bytes = other.bytes;
    }
    return *this;
}

void LzmaWindowBudget::Claim::Drop() {
    if (budget != nullptr)
        std::exchange(budget, nullptr)->Drop(id, bytes);
}

bool LzmaWindowBudget::Claim::Granted() const {
    if (budget == nullptr)
        return false;
    std::lock_guard<std::mutex> lock(budget->mutex);
    return !budget->InLine(id);
}

bool LzmaWindowBudget::Claim::WaitForTurn(const std::function<bool()>& stopped) {
    if (budget == nullptr)
        return false;
    std::unique_lock<std::mutex> lock(budget->mutex);
    // Wakes on each drop or WakeWaiters. It returns false when stopped ends the wait before the
    // turn came.
    budget->lineMoved.wait(lock, [&] { return !budget->InLine(id) || stopped(); });
    return !budget->InLine(id);
}

LzmaWindowBudget& LzmaWindowBudget::Process() {
    static LzmaWindowBudget budget(kProcessBytes);
    return budget;
}

LzmaWindowBudget::Claim LzmaWindowBudget::Ask(uint64_t bytes) {
    // A request larger than the whole budget gets an empty claim instead of waiting in line for
    // ever.
    if (bytes > total)
        return {};
    std::lock_guard<std::mutex> lock(mutex);
    const uint64_t id = ++lastId;
    // A claim that fits still never passes a line that is not empty, so the claims in front keep
    // their turn.
    if (line.empty() && total - held >= bytes)
        held += bytes;
    else
        line.push_back({id, bytes});
    return Claim(*this, id, bytes);
}

void LzmaWindowBudget::WakeWaiters() {
    // Taken once, so a waiter that has just found itself not stopped is
    // already waiting when told.
    { std::lock_guard<std::mutex> lock(mutex); }
    lineMoved.notify_all();
}

std::list<LzmaWindowBudget::Waiter>::const_iterator LzmaWindowBudget::Place(uint64_t id) const {
    return std::find_if(line.begin(), line.end(), [id](const Waiter& waiter) { return waiter.id == id; });
}

bool LzmaWindowBudget::InLine(uint64_t id) const {
    return Place(id) != line.end();
}

void LzmaWindowBudget::GrantInTurn() {
    // Strict order: granting stops at the first claim that does not fit, even when later ones
    // would. With a total of 8 MiB, 5 held and a line of 4 then 1, nothing is granted until at
    // least 1 MiB more is freed.
    while (!line.empty() && total - held >= line.front().bytes) {
        held += line.front().bytes;
        line.pop_front();
    }
}

void LzmaWindowBudget::Drop(uint64_t id, uint64_t bytes) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto place = Place(id);
        // A claim still in line held no bytes, so only a granted one lowers held.
        if (place != line.end())
            line.erase(place);
        else
            held -= bytes;
        GrantInTurn();
    }
    // Notifies outside the lock, after every drop.
    lineMoved.notify_all();
}

uint64_t LzmaWindowBudget::Held() const {
    std::lock_guard<std::mutex> lock(mutex);
    return held;
}

uint32_t LzmaWindowBudget::Waiting() const {
    std::lock_guard<std::mutex> lock(mutex);
    return static_cast<uint32_t>(line.size());
}

}  // namespace kv
