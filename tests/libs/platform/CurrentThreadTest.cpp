/*
 * Checks SystemThreadId and SetSystemThreadName against what the kernel reports in
 * /proc/self/task/<id>/comm. Ids are nonzero, stable within a thread and different between
 * threads. Naming is done on a fresh thread so the main test thread keeps its name.
 */
#include "libs/platform/CurrentThread.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace kv {

namespace {
// The name the kernel shows for a thread of this process.
std::string KernelThreadName(uint64_t id) {
    // comm ends with a newline, which is dropped. A failed read leaves the name empty.
    std::string name;
    ReadWholeFile("/proc/self/task/" + std::to_string(id) + "/comm", name);
    if (!name.empty() && name.back() == '\n')
        name.pop_back();
    return name;
}
}  // namespace

TEST(CurrentThreadTest, EachThreadHasItsOwnStableId) {
    const uint64_t mine = SystemThreadId();
    EXPECT_NE(mine, 0u);
    EXPECT_EQ(SystemThreadId(), mine);
    uint64_t other = 0;
    std::thread([&] { other = SystemThreadId(); }).join();
    EXPECT_NE(other, 0u);
    EXPECT_NE(other, mine);
}

TEST(CurrentThreadTest, TheSystemShowsTheName) {
    std::thread([] {
        // The fifteen-character name is shown in full, and a shorter name set afterwards replaces
        // it completely.
        EXPECT_TRUE(SetSystemThreadName("kv-fifteen-byte"));
        EXPECT_EQ(KernelThreadName(SystemThreadId()), "kv-fifteen-byte");
        EXPECT_TRUE(SetSystemThreadName("kv-short"));
        EXPECT_EQ(KernelThreadName(SystemThreadId()), "kv-short");
    }).join();
}

TEST(CurrentThreadTest, ANameOverTheLimitIsRefused) {
    std::thread([] {
        ASSERT_TRUE(SetSystemThreadName("kv-kept"));
        // A name one byte past kSystemThreadNameBytes is refused outright, not cut short, and the
        // earlier name stays.
        const std::string tooLong(kSystemThreadNameBytes + 1, 'x');
        EXPECT_FALSE(SetSystemThreadName(tooLong.c_str()));
        EXPECT_EQ(KernelThreadName(SystemThreadId()), "kv-kept");
    }).join();
}

}  // namespace kv
