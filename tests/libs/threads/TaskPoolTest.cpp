#include "libs/threads/TaskPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <dirent.h>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "libs/heap/PooledHeap.h"
#include "libs/heap/SizeClassPool.h"
#include "libs/threads/ThreadRecord.h"

namespace kv {

using namespace std::chrono_literals;

namespace {

constexpr auto Patience = 10s;

// Names of this process's threads, as the system shows them.
std::multiset<std::string> SystemThreadNames() {
    std::multiset<std::string> names;
    DIR* dir = opendir("/proc/self/task");
    if (!dir)
        return names;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        names.insert(name);
    }
    closedir(dir);
    return names;
}

size_t CountWorkerThreads() {
    size_t count = 0;
    for (const std::string& name : SystemThreadNames())
        count += name.rfind("TPSingleton-", 0) == 0;
    return count;
}

// Workers name themselves as they start: wait (bounded) until count have.
bool WaitForWorkerThreads(size_t count) {
    auto deadline = std::chrono::steady_clock::now() + Patience;
    while (CountWorkerThreads() != count) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Holds every worker of a pool in a task until released one by one, so tests
// can fill the queues and then decide who runs next.
class WorkerGate {
public:
    void Occupy(TaskPool& pool) {
        for (unsigned i = 0; i < pool.WorkerCount(); ++i)
            futures.push_back(pool.Submit([this] { Hold(); }));
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, Patience, [&] { return held.size() == futures.size(); }));
    }
    void Release(const std::string& workerName) {
        std::lock_guard<std::mutex> lock(mutex);
        released.insert(workerName);
        changed.notify_all();
    }
    void ReleaseAll() {
        std::lock_guard<std::mutex> lock(mutex);
        releaseAll = true;
        changed.notify_all();
    }
    ~WorkerGate() {
        ReleaseAll();
        for (auto& future : futures)
            future.wait();
    }

private:
    void Hold() {
        std::string name = CurrentThreadName();
        std::unique_lock<std::mutex> lock(mutex);
        held.insert(name);
        changed.notify_all();
        changed.wait_for(lock, Patience, [&] { return releaseAll || released.count(name) != 0; });
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::set<std::string> held;
    std::set<std::string> released;
    bool releaseAll = false;
    std::vector<std::future<void>> futures;
};

// Records which task ran, in order, and on which worker.
struct RunLog {
    std::mutex mutex;
    std::vector<std::pair<int, std::string>> runs;
    void Add(int task) {
        std::lock_guard<std::mutex> lock(mutex);
        runs.emplace_back(task, CurrentThreadName());
    }
    size_t Size() {
        std::lock_guard<std::mutex> lock(mutex);
        return runs.size();
    }
};

}  // namespace

TEST(TaskPoolTest, WorkerCountFollowsHardwareThreadsUpToSixteen) {
    struct Case {
        unsigned hardware;
        unsigned workers;
    } cases[] = {{0, 1}, {1, 1}, {4, 4}, {16, 16}, {32, 16}};
    for (const Case& c : cases)
        EXPECT_EQ(TaskPool::WorkerCountFor(c.hardware), c.workers) << c.hardware;
}

TEST(TaskPoolTest, FourHardwareThreadsGiveFourNamedWorkers) {
    TaskPool pool(4);
    EXPECT_EQ(pool.WorkerCount(), 4u);
    ASSERT_TRUE(WaitForWorkerThreads(4));
    std::multiset<std::string> names = SystemThreadNames();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(names.count("TPSingleton-" + std::to_string(i)), 1u) << i;
}

TEST(TaskPoolTest, ThirtyTwoHardwareThreadsGiveSixteenWorkers) {
    TaskPool pool(32);
    EXPECT_EQ(pool.WorkerCount(), 16u);
    ASSERT_TRUE(WaitForWorkerThreads(16));
    std::multiset<std::string> names = SystemThreadNames();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(names.count("TPSingleton-" + std::to_string(i)), 1u) << i;
}

TEST(TaskPoolTest, TaskRunsOnANamedWorkerAndItsFutureBecomesReady) {
    TaskPool pool(2);
    std::string ranOn;
    std::future<void> done = pool.Submit([&] { ranOn = CurrentThreadName(); });
    ASSERT_EQ(done.wait_for(Patience), std::future_status::ready);
    done.get();
    EXPECT_TRUE(ranOn == "TPSingleton-0" || ranOn == "TPSingleton-1") << ranOn;
}

TEST(TaskPoolTest, TaskSubmittedWhileAllWorkersSleepWakesOne) {
    TaskPool pool(4);
    // Let every worker reach its wait, then submit one task at a time.
    for (int round = 0; round < 20; ++round) {
        std::future<void> done = pool.Submit([] {});
        ASSERT_EQ(done.wait_for(Patience), std::future_status::ready) << round;
    }
}

TEST(TaskPoolTest, SubmissionsGoToTheQueuesInTurn) {
    TaskPool pool(4);
    WorkerGate gate;
    gate.Occupy(pool);  // four submissions: the next one goes to queue 0 again
    std::vector<std::future<void>> futures;
    for (int i = 0; i < 5; ++i)
        futures.push_back(pool.Submit([] {}));
    EXPECT_EQ(pool.QueueLength(0), 2u);
    EXPECT_EQ(pool.QueueLength(1), 1u);
    EXPECT_EQ(pool.QueueLength(2), 1u);
    EXPECT_EQ(pool.QueueLength(3), 1u);
    gate.ReleaseAll();
    for (auto& future : futures)
        ASSERT_EQ(future.wait_for(Patience), std::future_status::ready);
}

namespace {

// Holds every worker of a pool of workerCount, queues tasks 0 to taskCount-1
// (task i in queue i mod workerCount), lets only the named worker go and
// gives the order in which it ran them.
std::vector<int> RunOrderOnOneWorker(unsigned workerCount, int taskCount, const std::string& worker) {
    TaskPool pool(workerCount);
    WorkerGate gate;
    gate.Occupy(pool);
    RunLog log;
    std::vector<std::future<void>> futures;
    for (int task = 0; task < taskCount; ++task)
        futures.push_back(pool.Submit([&log, task] { log.Add(task); }));
    gate.Release(worker);
    std::vector<int> order;
    for (auto& future : futures) {
        if (future.wait_for(Patience) != std::future_status::ready)
            return order;
    }
    for (auto& [task, ranOn] : log.runs) {
        order.push_back(task);
        EXPECT_EQ(ranOn, worker);
    }
    return order;
}

}  // namespace

TEST(TaskPoolTest, OwnerTakesOldestAndThiefTakesNewest) {
    // Tasks 0..4 land in queues 0, 1, 2, 3, 0. Worker 1 alone runs: its own
    // task first, then it steals from the other queues (where its steal cursor
    // happens to stand), always from the back: task 4 of queue 0 before task 0,
    // which the owner would have taken first.
    std::vector<int> order = RunOrderOnOneWorker(4, 5, "TPSingleton-1");
    ASSERT_EQ(order.size(), 5u);
    EXPECT_EQ(order[0], 1);
    auto position = [&](int task) { return std::find(order.begin(), order.end(), task) - order.begin(); };
    EXPECT_LT(position(4), position(0));
}

TEST(TaskPoolTest, OwnerServesItsQueueInSubmissionOrder) {
    // Even tasks in queue 0, odd ones in queue 1. Worker 0 runs its own 0, 2, 4
    // from the front, then steals 5, 3, 1 from the back of the other queue.
    EXPECT_EQ(RunOrderOnOneWorker(2, 6, "TPSingleton-0"), (std::vector<int>{0, 2, 4, 5, 3, 1}));
}

TEST(TaskPoolTest, DestructorRunsEveryQueuedTaskAndBreaksLateOnes) {
    auto* pool = new TaskPool(2);
    RunLog log;
    std::vector<std::future<void>> futures;
    std::future<void> late;
    std::future<void> lateSubmitter;
    {
        WorkerGate gate;
        gate.Occupy(*pool);
        for (int task = 0; task < 10; ++task)
            futures.push_back(pool->Submit([&log, task] { log.Add(task); }));
        // Runs once the pool is stopping: a submission then is refused.
        lateSubmitter = pool->Submit([&] { late = pool->Submit([&log] { log.Add(99); }); });

        std::thread deleter([pool] { delete pool; });
        auto deadline = std::chrono::steady_clock::now() + Patience;
        while (!pool->Stopping() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        gate.ReleaseAll();
        deleter.join();
        EXPECT_EQ(log.Size(), 10u);
    }
    for (auto& future : futures)
        EXPECT_EQ(future.wait_for(0s), std::future_status::ready);
    lateSubmitter.get();
    ASSERT_TRUE(late.valid());
    try {
        late.get();
        ADD_FAILURE() << "a task submitted to a stopping pool ran";
    } catch (const std::future_error& error) {
        EXPECT_EQ(error.code(), std::future_errc::broken_promise);
    }
    EXPECT_EQ(CountWorkerThreads(), 0u);
}

TEST(TaskPoolTest, ExceptionOfATaskReachesItsFuture) {
    TaskPool pool(1);
    std::future<void> failed = pool.Submit([] { throw std::runtime_error("boom"); });
    EXPECT_THROW(failed.get(), std::runtime_error);
    std::future<void> next = pool.Submit([] {});
    EXPECT_EQ(next.wait_for(Patience), std::future_status::ready);
}

TEST(TaskPoolTest, NewPoolReplacesTheSingletonAfterDrainingIt) {
    EXPECT_FALSE(TaskPool::SingletonExists());
    auto* first = new TaskPool(2);
    EXPECT_TRUE(TaskPool::SingletonExists());
    WorkerGate* gate = new WorkerGate;
    gate->Occupy(*first);
    std::atomic<int> ran{0};
    std::vector<std::future<void>> futures;
    for (int i = 0; i < 4; ++i)
        futures.push_back(first->Submit([&] { ++ran; }));
    gate->ReleaseAll();
    new TaskPool(3);  // becomes the singleton; the first is drained and deleted
    EXPECT_EQ(ran, 4);
    delete gate;
    EXPECT_TRUE(WaitForWorkerThreads(3));
    TaskPool::DeleteSingleton();
    EXPECT_FALSE(TaskPool::SingletonExists());
    EXPECT_EQ(CountWorkerThreads(), 0u);
}

TEST(TaskPoolTest, SubmitToSingletonCreatesThePoolOnDemand) {
    EXPECT_FALSE(TaskPool::SingletonExists());
    std::string ranOn;
    std::future<void> done = TaskPool::SubmitToSingleton([&] { ranOn = CurrentThreadName(); });
    ASSERT_EQ(done.wait_for(Patience), std::future_status::ready);
    EXPECT_EQ(ranOn.rfind("TPSingleton-", 0), 0u) << ranOn;
    EXPECT_TRUE(TaskPool::SingletonExists());
    TaskPool::CreateSingleton();  // keeps the existing one
    TaskPool::DeleteSingleton();
    EXPECT_FALSE(TaskPool::SingletonExists());
}

TEST(TaskPoolTest, FutureOutlivesThePool) {
    std::future<void> done;
    {
        TaskPool pool(2);
        done = pool.Submit([] {});
    }
    EXPECT_EQ(done.wait_for(0s), std::future_status::ready);
    done.get();
}

TEST(TaskPoolTest, ManySubmittersManyTasks) {
    TaskPool pool(4);
    std::atomic<int> ran{0};
    std::vector<std::thread> submitters;
    std::mutex futuresMutex;
    std::vector<std::future<void>> futures;
    for (int s = 0; s < 4; ++s) {
        submitters.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                std::future<void> f = pool.Submit([&] { ++ran; });
                std::lock_guard<std::mutex> lock(futuresMutex);
                futures.push_back(std::move(f));
            }
        });
    }
    for (auto& submitter : submitters)
        submitter.join();
    for (auto& future : futures)
        ASSERT_EQ(future.wait_for(Patience), std::future_status::ready);
    EXPECT_EQ(ran, 2000);
}

TEST(TaskPoolTest, MoreThan1024WaitingFuturesOverflowTheTaskBlocksAndAllComeBack) {
    constexpr int kSubmissions = 1100;
    std::promise<void> gate;
    std::shared_future<void> open = gate.get_future().share();
    std::vector<std::future<void>> futures;
    {
        TaskPool pool(2);
        for (int i = 0; i < kSubmissions; ++i)
            futures.push_back(pool.Submit([open] { open.wait(); }));
        const BlockPool& blocks = pool.TaskBlocks();
        // The standard library takes one or two blocks for each (state, result).
        const uint64_t perSubmission = blocks.BlocksOut() / kSubmissions;
        EXPECT_GE(perSubmission, 1u);
        EXPECT_EQ(blocks.BlocksOut(), perSubmission * kSubmissions);
        EXPECT_GT(blocks.BlocksOut(), 1024u) << "the storage is full and the rest overflows";
        gate.set_value();
        for (auto& future : futures)
            ASSERT_EQ(future.wait_for(Patience), std::future_status::ready);
        futures.resize(kSubmissions / 2);
        // A worker lets go of its task's promise just after the future is ready.
        const auto held = [&] { return blocks.BlocksOut(); };
        const auto deadline = std::chrono::steady_clock::now() + Patience;
        while (held() != perSubmission * (kSubmissions / 2) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        EXPECT_EQ(held(), perSubmission * (kSubmissions / 2));
    }
    // The futures outlive their pool, and so do the blocks they stand in.
    for (auto& future : futures)
        future.get();
    futures.clear();
}

TEST(TaskPoolTest, WorkersRunWithTheirOwnPools) {
    TaskPool pool(1);
    uint64_t pools = 0;
    uint64_t blockSize = 0;
    pool.Submit([&] {
            pools = ThreadPoolCount();
            PoolAllocation allocation = PoolAlloc(40, 0, 0);
            blockSize = allocation.pool ? allocation.pool->BlockSize() : 0;
            PoolFree(allocation.pointer);
        })
        .get();
    EXPECT_EQ(pools, 9u);
    EXPECT_EQ(blockSize, 48u);
}

}  // namespace kv
