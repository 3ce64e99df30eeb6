#pragma once
#include <cstddef>
#include <cstdint>

namespace kv {

class BlockPool;

// A map from block addresses to the pool that handed them out: open addressing
// with linear probing in one table from the allocation context, so inserting
// and erasing allocate nothing until the table grows. Not locked.
class AddressMap {
public:
    AddressMap() = default;
    ~AddressMap();
    AddressMap(const AddressMap&) = delete;
    AddressMap& operator=(const AddressMap&) = delete;

    // The address must not be in the map yet.
    void Insert(const void* address, BlockPool* pool);
    // Null when absent.
    BlockPool* Find(const void* address) const;
    // False when absent.
    bool Erase(const void* address);
    size_t Size() const { return count; }

    // Calls visit(address) for every entry of pool and erases them all.
    template <class Visit>
    void EraseEach(const BlockPool* pool, Visit visit);

private:
    struct Slot {
        const void* address;
        BlockPool* pool;
    };

    size_t Home(const void* address) const;
    size_t Find(const void* address, bool& found) const;
    void Grow();
    void EraseAt(size_t index);

    Slot* slots = nullptr;
    size_t capacity = 0;  // a power of two, or 0
    size_t count = 0;
};

template <class Visit>
void AddressMap::EraseEach(const BlockPool* pool, Visit visit) {
    size_t index = 0;
    while (index < capacity) {
        if (slots[index].address && slots[index].pool == pool) {
            visit(slots[index].address);
            // An entry may shift into this slot: look at it again.
            EraseAt(index);
            continue;
        }
        ++index;
    }
}

}  // namespace kv
