#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "libs/threads/TaskBlockPool.h"
#include "libs/threads/TaskFunction.h"

namespace kv {

// The process-wide pool of worker threads that runs every HTTP transfer. Each
// worker has its own queue and mutex; submissions go to the queues in turn, a
// worker serves its own queue from the front and steals from the back of
// another's without ever waiting for its lock. Each task yields a future.
class TaskPool {
public:
    static constexpr unsigned MaxWorkers = 16;

    // A pool of min(hardware threads, 16) workers that becomes the singleton;
    // a pool that was the singleton before is drained and destroyed.
    TaskPool();
    // The same for a given number of hardware threads (0 counts as 1).
    explicit TaskPool(unsigned hardwareThreads);
    // Stops, runs every task still queued, joins the workers. Never call it on
    // one of the pool's own workers.
    ~TaskPool();
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    static unsigned WorkerCountFor(unsigned hardwareThreads);
    // Gives the calling thread a worker's small-block pools (once per thread).
    static void SetUpWorkerHeap();

    // Queues a callable without arguments or result. The future becomes ready
    // once it has run; on a stopping pool it reports a broken promise.
    template <class Callable>
    std::future<void> Submit(Callable&& callable);

    unsigned WorkerCount() const { return static_cast<unsigned>(workers.size()); }
    bool Stopping() const { return stop.load(); }
    // Tasks waiting in worker's queue (for tests and diagnostics).
    size_t QueueLength(unsigned worker) const;
    // The block pool that holds the futures' shared states (for tests).
    const BlockPool& TaskBlocks() const { return taskBlocks->Blocks(); }

    // The singleton, always used under its mutex so that no caller can reach a
    // pool that is being deleted.
    static void CreateSingleton();  // creates it when there is none
    static void DeleteSingleton();  // takes it out, then deletes it
    static bool SingletonExists();
    // Submits to the singleton, creating it first when there is none.
    template <class Callable>
    static std::future<void> SubmitToSingleton(Callable&& callable);

private:
    struct Unregistered {};
    explicit TaskPool(Unregistered, unsigned hardwareThreads);
    void StartWorkers(unsigned count);
    void WorkerLoop(unsigned index);
    bool TakeOwn(unsigned index, TaskFunction& held);
    bool TrySteal(unsigned victim, TaskFunction& held);
    void Enqueue(TaskFunction&& task);
    static void Register(TaskPool* pool);
    static TaskPool* LockedSingletonCreate();

    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    std::unique_ptr<std::mutex[]> queueMutexes;
    std::condition_variable wakeUp;
    std::atomic<int32_t> sleepingCount{0};
    std::vector<std::deque<TaskFunction>> queues;
    std::mutex poolMutex;
    std::atomic<uint32_t> pendingCount{0};
    std::atomic<uint32_t> submissionCounter{0};
    // Released by the destructor; futures still alive hold it on.
    TaskBlockPool* taskBlocks = TaskBlockPool::Create();
};

// Guards the creation and deletion of the singleton.
std::mutex& TaskPoolMutex();

template <class Callable>
std::future<void> TaskPool::Submit(Callable&& callable) {
    // The shared state comes from the pool's own blocks.
    std::promise<void> promise(std::allocator_arg, TaskBlockAllocator<char>(taskBlocks));
    std::future<void> future = promise.get_future();
    Enqueue(TaskFunction([work = std::forward<Callable>(callable), promise = std::move(promise)]() mutable {
        try {
            work();
            promise.set_value();
        } catch (...) {
            promise.set_exception(std::current_exception());
        }
    }));
    return future;
}

template <class Callable>
std::future<void> TaskPool::SubmitToSingleton(Callable&& callable) {
    std::lock_guard<std::mutex> lock(TaskPoolMutex());
    return LockedSingletonCreate()->Submit(std::forward<Callable>(callable));
}

}  // namespace kv
