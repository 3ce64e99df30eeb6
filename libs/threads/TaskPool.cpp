#include "libs/threads/TaskPool.h"

#include <algorithm>
#include <cstdio>

#include "libs/heap/PooledHeap.h"
#include "libs/threads/ThreadRecord.h"
#include "libs/platform/AlternateSignalStack.h"

namespace kv {

namespace {

// The one pool of the process; read and written only under TaskPoolMutex.
TaskPool* singleton = nullptr;

// Deletes a pool that is still the singleton when the process ends.
struct SingletonAtExit {
    // Touching the mutex here makes it outlive this object.
    SingletonAtExit() { TaskPoolMutex(); }
    ~SingletonAtExit() { TaskPool::DeleteSingleton(); }
} singletonAtExit;

}  // namespace

std::mutex& TaskPoolMutex() {
    static std::mutex mutex;
    return mutex;
}

unsigned TaskPool::WorkerCountFor(unsigned hardwareThreads) {
    // A system that reports no hardware threads still gets one worker.
    return std::clamp(hardwareThreads, 1u, MaxWorkers);
}

TaskPool::TaskPool() : TaskPool(std::thread::hardware_concurrency()) {}

TaskPool::TaskPool(unsigned hardwareThreads) : TaskPool(Unregistered{}, hardwareThreads) {
    Register(this);
}

TaskPool::TaskPool(Unregistered, unsigned hardwareThreads) {
    StartWorkers(WorkerCountFor(hardwareThreads));
}

TaskPool::~TaskPool() {
    {
        std::lock_guard<std::mutex> lock(TaskPoolMutex());
        if (singleton == this)
            singleton = nullptr;
    }
    {
        // Set under the pool mutex so no worker misses it between test and wait.
        std::lock_guard<std::mutex> lock(poolMutex);
        stop = true;
    }
    wakeUp.notify_all();
    for (std::thread& worker : workers)
        worker.join();
    // A task that slipped in after the last worker left is destroyed with its
    // queue, so its future reports a broken promise instead of never ending.
    queues.clear();
    taskBlocks->Release();
}

void TaskPool::Register(TaskPool* pool) {
    TaskPool* previous;
    {
        std::lock_guard<std::mutex> lock(TaskPoolMutex());
        previous = singleton;
        singleton = pool;
    }
    delete previous;  // outside the lock: its destructor takes the lock itself
}

TaskPool* TaskPool::LockedSingletonCreate() {
    if (singleton == nullptr)
        singleton = new TaskPool(Unregistered{}, std::thread::hardware_concurrency());
    return singleton;
}

void TaskPool::CreateSingleton() {
    std::lock_guard<std::mutex> lock(TaskPoolMutex());
    LockedSingletonCreate();
}

void TaskPool::DeleteSingleton() {
    TaskPool* pool;
    {
        std::lock_guard<std::mutex> lock(TaskPoolMutex());
        pool = singleton;
        singleton = nullptr;
    }
    // Nobody can reach the pool any more; deleting it outside the lock lets a
    // task that is still running submit elsewhere without a deadlock.
    delete pool;
}

bool TaskPool::SingletonExists() {
    std::lock_guard<std::mutex> lock(TaskPoolMutex());
    return singleton != nullptr;
}

void TaskPool::StartWorkers(unsigned count) {
    workers.reserve(count);
    queueMutexes = std::make_unique<std::mutex[]>(count);
    pendingCount = 0;
    queues.resize(count);
    for (unsigned i = 0; i < count; ++i)
        workers.emplace_back(&TaskPool::WorkerLoop, this, i);
}

size_t TaskPool::QueueLength(unsigned worker) const {
    if (worker >= queues.size())
        return 0;
    std::lock_guard<std::mutex> lock(queueMutexes[worker]);
    return queues[worker].size();
}

void TaskPool::Enqueue(TaskFunction&& task) {
    const unsigned count = static_cast<unsigned>(queues.size());
    const unsigned index = submissionCounter.fetch_add(1) % count;
    {
        std::lock_guard<std::mutex> lock(queueMutexes[index]);
        if (!stop) {
            queues[index].push_back(std::move(task));
            ++pendingCount;
        }
    }
    // Passing through the pool mutex orders this submission against a worker
    // that has tested the pending count and is about to wait.
    { std::lock_guard<std::mutex> lock(poolMutex); }
    if (sleepingCount > 0)
        wakeUp.notify_one();
}

void TaskPool::WorkerLoop(unsigned index) {
    AlternateSignalStack crashStack;
    char name[32];
    std::snprintf(name, sizeof name, "%s-%d", "TPSingleton", static_cast<int>(index));
    SetCurrentThreadName(name);
    SetUpWorkerHeap();

    const unsigned count = static_cast<unsigned>(queues.size());
    unsigned stealCursor = 0;
    TaskFunction held;
    std::unique_lock<std::mutex> poolLock(poolMutex);
    for (;;) {
        ++sleepingCount;
        wakeUp.wait(poolLock, [this] { return stop || pendingCount != 0; });
        --sleepingCount;
        poolLock.unlock();

        if (stop && pendingCount == 0)
            return;
        if (pendingCount != 0) {
            bool taken;
            {
                std::lock_guard<std::mutex> own(queueMutexes[index]);
                taken = TakeOwn(index, held);
                if (!taken) {
                    if (stealCursor != index)
                        taken = TrySteal(stealCursor, held);
                    stealCursor = (stealCursor + 1) % count;
                }
            }
            if (taken)
                held.Invoke();
        }
        held.Reset();
        poolLock.lock();
    }
}

// A first pool of 512 blocks of 256 bytes, then eight size classes.
void TaskPool::SetUpWorkerHeap() {
    struct SizeClass {
        uint64_t blockSize;
        uint64_t count;
        uint64_t alignment;
    };
    static constexpr SizeClass kSizeClasses[] = {{4, 16, 4},  {8, 32, 8},  {16, 32, 16}, {32, 32, 32},
                                                 {48, 8, 16}, {64, 8, 64}, {96, 24, 32}, {128, 64, 64}};
    InitThreadHeap(512);
    for (const SizeClass& sizeClass : kSizeClasses)
        AddThreadSizeClass(sizeClass.blockSize, sizeClass.count, sizeClass.alignment);
}

// The caller holds the worker's own queue mutex.
bool TaskPool::TakeOwn(unsigned index, TaskFunction& held) {
    std::deque<TaskFunction>& queue = queues[index];
    if (queue.empty())
        return false;
    held = std::move(queue.front());
    queue.pop_front();
    --pendingCount;
    return true;
}

bool TaskPool::TrySteal(unsigned victim, TaskFunction& held) {
    std::unique_lock<std::mutex> lock(queueMutexes[victim], std::try_to_lock);
    if (!lock.owns_lock())
        return false;
    std::deque<TaskFunction>& queue = queues[victim];
    if (queue.empty())
        return false;
    held = std::move(queue.back());
    queue.pop_back();
    --pendingCount;
    return true;
}

}  // namespace kv
