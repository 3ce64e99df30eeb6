#include "libs/heap/AddressMap.h"

#include "libs/heap/AllocatorStack.h"

#include <cstring>

namespace kv {

namespace {
constexpr size_t kFirstCapacity = 64;

// Blocks are at least 4-byte aligned and usually 16: mix the address so that
// neighbouring blocks spread over the table.
uint64_t Mix(const void* address) {
    uint64_t value = reinterpret_cast<uintptr_t>(address);
    value ^= value >> 33;
    value *= 0xFF51AFD7ED558CCDull;
    value ^= value >> 33;
    return value;
}
}  // namespace

AddressMap::~AddressMap() {
    if (slots)
        AllocatorStack::FreeAligned(slots);
}

size_t AddressMap::Home(const void* address) const {
    return Mix(address) & (capacity - 1);
}

// The slot that holds address (found) or the empty slot where it would go.
size_t AddressMap::Find(const void* address, bool& found) const {
    size_t index = Home(address);
    while (slots[index].address) {
        if (slots[index].address == address) {
            found = true;
            return index;
        }
        index = (index + 1) & (capacity - 1);
    }
    found = false;
    return index;
}

void AddressMap::Grow() {
    Slot* old = slots;
    const size_t oldCapacity = capacity;
    capacity = capacity ? capacity * 2 : kFirstCapacity;
    slots = static_cast<Slot*>(AllocateAligned(capacity * sizeof(Slot), 16));
    std::memset(slots, 0, capacity * sizeof(Slot));
    for (size_t i = 0; i < oldCapacity; ++i) {
        if (old[i].address) {
            bool found;
            slots[Find(old[i].address, found)] = old[i];
        }
    }
    if (old)
        AllocatorStack::FreeAligned(old);
}

void AddressMap::Insert(const void* address, BlockPool* pool) {
    // At most three quarters full, so probes stay short and always end.
    if ((count + 1) * 4 > capacity * 3)
        Grow();
    bool found;
    slots[Find(address, found)] = {address, pool};
    ++count;
}

BlockPool* AddressMap::Find(const void* address) const {
    if (count == 0)
        return nullptr;
    bool found;
    const size_t index = Find(address, found);
    return found ? slots[index].pool : nullptr;
}

bool AddressMap::Erase(const void* address) {
    if (count == 0)
        return false;
    bool found;
    const size_t index = Find(address, found);
    if (!found)
        return false;
    EraseAt(index);
    return true;
}

// Backward-shift deletion: later entries of the probe run move up, so no
// tombstones are left behind.
void AddressMap::EraseAt(size_t hole) {
    const size_t mask = capacity - 1;
    size_t next = (hole + 1) & mask;
    while (slots[next].address) {
        const size_t home = Home(slots[next].address);
        // The entry may fill the hole unless its home lies after the hole and
        // at or before its own slot (cyclically).
        const bool staysPut = hole <= next ? (home > hole && home <= next) : (home > hole || home <= next);
        if (!staysPut) {
            slots[hole] = slots[next];
            hole = next;
        }
        next = (next + 1) & mask;
    }
    slots[hole] = {nullptr, nullptr};
    --count;
}

}  // namespace kv
