/*
 * Tests AddressMap, which maps addresses to BlockPool pointers. Random inserts and erases are
 * checked step by step against std::map, and EraseEach is checked removing all entries of one
 * pool. Address and Pool build distinct pointer values from small integers.
 */
#include "libs/heap/AddressMap.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

namespace kv {

namespace {
// Addresses lie 16 bytes apart from 0x10000, so Address(3) is 0x10030 and neighbouring numbers
// give neighbouring addresses.
const void* Address(uint64_t n) {
    return reinterpret_cast<const void*>(uintptr_t{0x10000} + n * 16);
}
BlockPool* Pool(uint64_t n) {
    return reinterpret_cast<BlockPool*>(uintptr_t{0x1000} + n * 64);
}
}  // namespace

// Random inserts and erases over a few thousand neighbouring addresses, so
// probe runs wrap around and erased slots are refilled, against std::map.
TEST(AddressMapTest, RandomTrafficAgreesWithAnOrderedMap) {
    AddressMap map;
    std::map<const void*, BlockPool*> model;
    std::mt19937 random(3);
    // Each step toggles one of 3000 addresses. A present address is checked and erased, an absent
    // one is inserted with one of four pools, and the sizes must agree after every step.
    for (int step = 0; step < 60000; ++step) {
        const void* address = Address(random() % 3000);
        if (model.count(address)) {
            ASSERT_EQ(map.Find(address), model[address]);
            ASSERT_TRUE(map.Erase(address));
            model.erase(address);
            ASSERT_EQ(map.Find(address), nullptr);
        } else {
            BlockPool* pool = Pool(random() % 4);
            map.Insert(address, pool);
            model[address] = pool;
        }
        ASSERT_EQ(map.Size(), model.size());
    }
    for (uint64_t n = 0; n < 3000; ++n) {
        auto it = model.find(Address(n));
        ASSERT_EQ(map.Find(Address(n)), it == model.end() ? nullptr : it->second) << n;
    }
    // Address 5000 was never inserted, so Erase reports false.
    EXPECT_FALSE(map.Erase(Address(5000)));
}

TEST(AddressMapTest, EraseEachTakesOutOnePoolsEntriesAndKeepsTheRest) {
    AddressMap map;
    for (uint64_t n = 0; n < 500; ++n)
        map.Insert(Address(n), Pool(n % 3));
    std::vector<const void*> visited;
    map.EraseEach(Pool(1), [&](const void* address) { visited.push_back(address); });
    // Of 0 to 499, the n with n % 3 == 1 are 1, 4, ..., 499. That is 167 visited, leaving 500 -
    // 167 = 333.
    EXPECT_EQ(visited.size(), 167u);
    EXPECT_EQ(map.Size(), 333u);
    for (uint64_t n = 0; n < 500; ++n)
        EXPECT_EQ(map.Find(Address(n)), n % 3 == 1 ? nullptr : Pool(n % 3)) << n;
}

}  // namespace kv
