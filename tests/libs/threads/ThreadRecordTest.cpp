/*
 * Tests the per-thread record: main-thread detection, the thread id cached on first use, thread
 * names, exit callbacks ordered by key, the message pump behind SleepPumpingMessages, and the log
 * prefix built from the record. Most checks run on a fresh std::thread through OnNewThread, so
 * each starts with an unused record. A name is kept in full up to 255 bytes, while the system copy
 * keeps 15.
 */
#include "libs/threads/ThreadRecord.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "libs/errors/LogPrefix.h"
#include "libs/threads/SleepPumpingMessages.h"

namespace kv {

namespace {

std::string SystemName() {
    // Zeroed so the result is an empty string if the call writes nothing.
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}

template <class Body>
void OnNewThread(Body body) {
    // Joining before returning keeps the body's reference captures valid and means the thread's
    // exit callbacks have run by the time OnNewThread returns.
    std::thread thread(body);
    thread.join();
}

}  // namespace

TEST(ThreadRecordTest, MainThreadIsTheOneThatRanStaticInitialisers) {
    EXPECT_NE(MainThreadId, 0u);
    EXPECT_TRUE(IsMainThread());
    bool otherIsMain = true;
    uint64_t otherId = 0;
    OnNewThread([&] {
        otherIsMain = IsMainThread();
        otherId = CurrentThreadId();
    });
    EXPECT_FALSE(otherIsMain);
    EXPECT_NE(otherId, MainThreadId);
    EXPECT_NE(otherId, 0u);
}

TEST(ThreadRecordTest, ThreadIdIsCachedAfterFirstUse) {
    OnNewThread([] {
        // A fresh thread has no cached id yet. The first CurrentThreadId call stores it, and later
        // calls return that same value.
        EXPECT_EQ(ThreadRecord::Current().cachedThreadId, 0u);
        uint64_t id = CurrentThreadId();
        EXPECT_EQ(ThreadRecord::Current().cachedThreadId, id);
        EXPECT_EQ(CurrentThreadId(), id);
    });
}

TEST(ThreadRecordTest, ThreadWithoutNameHasEmptyName) {
    OnNewThread([] { EXPECT_STREQ(CurrentThreadName(), ""); });
}

TEST(ThreadRecordTest, NameIsKeptAndGivenToTheSystem) {
    OnNewThread([] {
        SetCurrentThreadName("Download");
        EXPECT_STREQ(CurrentThreadName(), "Download");
        EXPECT_EQ(SystemName(), "Download");
        SetCurrentThreadName("WaitForClientAndMore");
        EXPECT_STREQ(CurrentThreadName(), "WaitForClientAndMore");
        EXPECT_EQ(SystemName(), "WaitForClientAn");  // the system keeps 15 bytes
        // Passing the thread's own storage changes nothing.
        SetCurrentThreadName(CurrentThreadName());
        EXPECT_STREQ(CurrentThreadName(), "WaitForClientAndMore");
    });
}

TEST(ThreadRecordTest, LongNameIsCutWithoutSplittingACharacter) {
    OnNewThread([] {
        std::string ascii(300, 'a');
        SetCurrentThreadName(ascii.c_str());
        // 300 ASCII bytes are cut to 255, the most the stored name holds.
        EXPECT_EQ(std::string(CurrentThreadName()), std::string(255, 'a'));

        // 254 bytes then a two-byte character: it does not fit and is left out.
        std::string accented = std::string(254, 'b') + "\xC3\xA9" + "tail";
        SetCurrentThreadName(accented.c_str());
        EXPECT_EQ(std::string(CurrentThreadName()), std::string(254, 'b'));
    });
}

namespace {
std::vector<std::pair<uint64_t, uint64_t>> exitCalls;  // (argument, key order)
void RecordExit(uint64_t argument) {
    // The second element is the count of earlier calls, so it records the order the callbacks ran
    // in. Keys 30, 10 and 20, added in that order, must run as 100, 200, 300.
    exitCalls.emplace_back(argument, exitCalls.size());
}
}  // namespace

TEST(ThreadRecordTest, ExitCallbacksRunInKeyOrderWhenTheThreadEnds) {
    exitCalls.clear();
    bool duplicateRefused = false;
    OnNewThread([&] {
        EXPECT_TRUE(AddThreadExitCallback(30, RecordExit, 300));
        EXPECT_TRUE(AddThreadExitCallback(10, RecordExit, 100));
        EXPECT_TRUE(AddThreadExitCallback(20, RecordExit, 200));
        // A second callback under key 20 is refused, so 999 must never show among the three calls.
        duplicateRefused = !AddThreadExitCallback(20, RecordExit, 999);
        // Callbacks wait for the thread's end, not for registration.
        EXPECT_TRUE(exitCalls.empty());
    });
    EXPECT_TRUE(duplicateRefused);
    ASSERT_EQ(exitCalls.size(), 3u);
    EXPECT_EQ(exitCalls[0].first, 100u);
    EXPECT_EQ(exitCalls[1].first, 200u);
    EXPECT_EQ(exitCalls[2].first, 300u);
}

namespace {
std::atomic<int> pumpCalls{0};
void CountingPump() {
    ++pumpCalls;
}
}  // namespace

TEST(ThreadRecordTest, SleepPumpsMessagesOnlyOnTheMainThread) {
    pumpCalls = 0;
    SetMessagePump(CountingPump);
    // On the main thread each call pumps once, even with a zero wait, giving a count of 2.
    SleepPumpingMessages(0);
    SleepPumpingMessages(1);
    EXPECT_EQ(pumpCalls, 2);
    // Off the main thread the pump is not called, so the count stays 2.
    OnNewThread([] { SleepPumpingMessages(0); });
    EXPECT_EQ(pumpCalls, 2);
    // With no pump set, sleeping still returns and counts nothing.
    SetMessagePump(nullptr);
    SleepPumpingMessages(0);
    EXPECT_EQ(pumpCalls, 2);
}

TEST(ThreadRecordTest, SleepWaitsOnTheWallClock) {
    auto start = std::chrono::steady_clock::now();
    SleepPumpingMessages(30);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
}

TEST(ThreadRecordTest, LogPrefixNamesTheThreadFromItsRecord) {
    OnNewThread([] {
        std::string unnamed;
        FormatLogPrefix(unnamed);
        char expected[32];
        // An unnamed thread is shown by its id as at least four uppercase hexadecimal digits; for
        // example, id 0x1A gives [001A].
        std::snprintf(expected, sizeof expected, "[%04llX]", static_cast<unsigned long long>(CurrentThreadId()));
        EXPECT_EQ(unnamed, expected);
        SetCurrentThreadName("Download");
        std::string named;
        FormatLogPrefix(named);
        EXPECT_EQ(named, "[Download]");
    });
}

}  // namespace kv
