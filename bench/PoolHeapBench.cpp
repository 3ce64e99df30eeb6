// The pooled small-block heap against the path it replaces (AllocateAligned and
// FreeAligned over the C heap), in this process, and against mimalloc and
// jemalloc: the same program runs again with each preloaded and measures the
// allocation context's path there. Prints nanoseconds per allocation and
// release, and the ratios. The TaskPool's future states are also timed against
// the standard library's own in interleaved runs (pool, standard, pool, ...),
// with median and spread.
#include "bench/LoadAverage.h"
#include "bench/Samples.h"
#include "libs/heap/AllocatorStack.h"
#include "libs/heap/PooledHeap.h"
#include "libs/threads/TaskBlockPool.h"
#include "libs/threads/TaskPool.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <future>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace kv {

namespace {

constexpr int kBatch = 256;  // blocks out at once: within a worker's first pool
// Many short runs, of which the fastest counts: on a busy machine the
// shortest runs are the ones nothing else interrupted.
constexpr int kRounds = 200;
constexpr int kBestOf = 41;
constexpr int kThreads = 8;
// Pairs of interleaved future-state runs: enough for a steady median on a busy
// machine.
constexpr int kPromisePairs = 401;

using Clock = std::chrono::steady_clock;

// The two paths a workload can take.
struct PoolPath {
    static void* Alloc(uint64_t size) { return PoolAlloc(size, 0, 0).pointer; }
    static void Free(void* block) { PoolFree(block); }
};
struct ContextPath {
    static void* Alloc(uint64_t size) { return AllocateAligned(size, 16); }
    static void Free(void* block) { AllocatorStack::FreeAligned(block); }
};

// Sizes that the first pool of a worker serves (129 to 256 bytes).
std::vector<uint64_t> Sizes() {
    std::mt19937 random(1);
    std::vector<uint64_t> sizes(kBatch);
    for (uint64_t& size : sizes)
        size = 129 + random() % 128;
    return sizes;
}

std::vector<int> Shuffled() {
    std::vector<int> order(kBatch);
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), std::mt19937(2));
    return order;
}

// Allocates a batch and frees it, in stack order or shuffled; ns per pair.
template <class Path>
double Batches(int rounds, bool shuffled) {
    static const std::vector<uint64_t> sizes = Sizes();
    static const std::vector<int> order = Shuffled();
    void* blocks[kBatch];
    const auto start = Clock::now();
    for (int round = 0; round < rounds; ++round) {
        for (int i = 0; i < kBatch; ++i) {
            blocks[i] = Path::Alloc(sizes[i]);
            static_cast<char*>(blocks[i])[0] = 1;
        }
        if (shuffled) {
            for (int i : order)
                Path::Free(blocks[i]);
        } else {
            for (int i = kBatch; i-- > 0;)
                Path::Free(blocks[i]);
        }
    }
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / (double(rounds) * kBatch);
}

// Best of several runs of a workload on a new thread set up like a worker
// (firstPoolBlocks 512) or with a first pool of no storage (every block overflows).
double Best(const std::function<double()>& workload, uint64_t firstPoolBlocks) {
    double best = 1e30;
    std::thread([&] {
        if (firstPoolBlocks == 512)
            TaskPool::SetUpWorkerHeap();
        else
            InitThreadHeap(firstPoolBlocks);
        for (int i = 0; i < kBestOf; ++i)
            best = std::min(best, workload());
    }).join();
    return best;
}

// kThreads threads at once, each on its own pools; ns per pair over the wall time.
template <class Path>
double Parallel() {
    double best = 1e30;
    for (int run = 0; run < kBestOf; ++run) {
        std::vector<std::thread> threads;
        const auto start = Clock::now();
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([] {
                TaskPool::SetUpWorkerHeap();
                Batches<Path>(kRounds, false);
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
        best = std::min(best, ns / (double(kRounds) * kBatch * kThreads));
    }
    return best;
}

// The calling thread's processor time, which leaves out the time other work on
// a busy machine takes the processor away.
double ThreadCpuNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e9 + now.tv_nsec;
}

struct PromiseCost {
    double wall;  // ns per promise
    double cpu;
};

// A future's shared state per submission, kBatch of them waiting at once.
template <class MakePromise>
PromiseCost PromisesOnce(MakePromise make) {
    std::vector<std::promise<void>> promises;
    std::vector<std::future<void>> futures;
    promises.reserve(kBatch);
    futures.reserve(kBatch);
    const auto start = Clock::now();
    const double cpuStart = ThreadCpuNanoseconds();
    for (int round = 0; round < kRounds / 4; ++round) {
        for (int i = 0; i < kBatch; ++i) {
            promises.push_back(make());
            futures.push_back(promises.back().get_future());
        }
        for (auto& promise : promises)
            promise.set_value();
        promises.clear();
        futures.clear();
    }
    const double count = double(kRounds / 4) * kBatch;
    return {std::chrono::duration<double, std::nano>(Clock::now() - start).count() / count,
            (ThreadCpuNanoseconds() - cpuStart) / count};
}

std::promise<void> StandardPromise() {
    return std::promise<void>();
}

// The median of several runs, as the interleaved figures below give theirs.
double StandardPromises() {
    Samples runs;
    for (int run = 0; run < kBestOf; ++run)
        runs.Add(PromisesOnce(StandardPromise).wall);
    return runs.Median();
}

// The TaskPool's future states against the standard library's, in pairs of
// runs whose order alternates, so that the machine's other work falls on both.
struct PromiseFigures {
    Samples pool, standard, ratio;           // wall time
    Samples poolCpu, standardCpu, ratioCpu;  // the thread's processor time
};

PromiseFigures InterleavedPromises(int pairs) {
    TaskBlockPool* blocks = TaskBlockPool::Create();
    const auto poolPromise = [blocks] {
        return std::promise<void>(std::allocator_arg, TaskBlockAllocator<char>(blocks));
    };
    PromiseFigures figures;
    for (int pair = 0; pair < pairs; ++pair) {
        PromiseCost pool, standard;
        if (pair % 2) {
            pool = PromisesOnce(poolPromise);
            standard = PromisesOnce(StandardPromise);
        } else {
            standard = PromisesOnce(StandardPromise);
            pool = PromisesOnce(poolPromise);
        }
        figures.pool.Add(pool.wall);
        figures.standard.Add(standard.wall);
        figures.ratio.Add(pool.wall / standard.wall);
        figures.poolCpu.Add(pool.cpu);
        figures.standardCpu.Add(standard.cpu);
        figures.ratioCpu.Add(pool.cpu / standard.cpu);
    }
    blocks->Release();
    return figures;
}

void PrintPromiseFigures(const char* clock, const Samples& pool, const Samples& standard, const Samples& ratio) {
    std::printf("  %-15s pool %.1f ns (%.1f-%.1f), standard library over glibc %.1f ns (%.1f-%.1f); "
                "pool / glibc per pair %.3f (%.2f-%.2f)\n",
                clock, pool.Median(), pool.Lowest(), pool.Highest(), standard.Median(), standard.Lowest(),
                standard.Highest(), ratio.Median(), ratio.Lowest(), ratio.Highest());
}

// What the allocation context's path costs under the allocator of this process.
std::map<std::string, double> ContextFigures() {
    return {
        {"stack", Best([] { return Batches<ContextPath>(kRounds, false); }, 0)},
        {"shuffled", Best([] { return Batches<ContextPath>(kRounds, true); }, 0)},
        {"parallel", Parallel<ContextPath>()},
        {"promises", StandardPromises()},
    };
}

// Runs this program again with a C heap preloaded; empty when it cannot.
std::map<std::string, double> PeerFigures(const char* library) {
    std::map<std::string, double> figures;
    if (access(library, R_OK) != 0)
        return figures;
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return figures;
    self[length] = '\0';
    const std::string command = std::string("LD_PRELOAD=") + library + " '" + self + "' --context-only";
    FILE* child = popen(command.c_str(), "r");
    if (!child)
        return figures;
    char name[64];
    double value;
    while (std::fscanf(child, "%63s %lf", name, &value) == 2)
        figures[name] = value;
    pclose(child);
    return figures;
}

void PrintRow(const char* name, double pool, double glibc, const std::map<std::string, double>& mimalloc,
              const std::map<std::string, double>& jemalloc, const char* key) {
    auto peer = [key](const std::map<std::string, double>& figures) {
        auto it = figures.find(key);
        return it == figures.end() ? 0.0 : it->second;
    };
    const double mi = peer(mimalloc), je = peer(jemalloc);
    std::printf("%-34s %8.1f %8.1f %8.1f %8.1f   %5.2f  %5.2f  %5.2f\n", name, pool, glibc, mi, je, pool / glibc,
                mi ? pool / mi : 0.0, je ? pool / je : 0.0);
}

}  // namespace

}  // namespace kv

int main(int argc, char** argv) {
    using namespace kv;
    if (argc > 1 && std::strcmp(argv[1], "--context-only") == 0) {
        for (const auto& [name, value] : ContextFigures())
            std::printf("%s %.3f\n", name.c_str(), value);
        return 0;
    }
    const auto glibc = ContextFigures();
    const auto mimalloc = PeerFigures("/usr/lib/x86_64-linux-gnu/libmimalloc.so.2");
    const auto jemalloc = PeerFigures("/usr/lib/x86_64-linux-gnu/libjemalloc.so.2");

    const double stack = Best([] { return Batches<PoolPath>(kRounds, false); }, 512);
    const double shuffled = Best([] { return Batches<PoolPath>(kRounds, true); }, 512);
    const double parallel = Parallel<PoolPath>();
    const double overflow = Best([] { return Batches<PoolPath>(kRounds, false); }, 0);
    const std::string loadBefore = LoadAverage();
    const PromiseFigures promises = InterleavedPromises(kPromisePairs);

    std::printf("ns per allocation and release (best of %d); ratio = pool / peer\n", kBestOf);
    std::printf("%-34s %8s %8s %8s %8s   %5s  %5s  %5s\n", "workload", "pool", "glibc", "mimalloc", "jemalloc", "glibc",
                "mi", "je");
    PrintRow("one thread, stack order", stack, glibc.at("stack"), mimalloc, jemalloc, "stack");
    PrintRow("one thread, shuffled frees", shuffled, glibc.at("shuffled"), mimalloc, jemalloc, "shuffled");
    PrintRow("8 threads on their own pools", parallel, glibc.at("parallel"), mimalloc, jemalloc, "parallel");
    PrintRow("overflow (no storage), stack order", overflow, glibc.at("stack"), mimalloc, jemalloc, "stack");
    PrintRow("TaskPool future states", promises.pool.Median(), promises.standard.Median(), mimalloc, jemalloc,
             "promises");
    std::printf("goals: within capacity <= 0.70 x glibc and <= 1.00 x mimalloc; overflow <= 3.00 x glibc\n");
    std::printf("TaskPool future states, %zu interleaved pairs of runs, medians (spread); goal: pool / glibc at "
                "most 1.00 (load average %s before, %s after):\n",
                promises.ratio.Count(), loadBefore.c_str(), LoadAverage().c_str());
    PrintPromiseFigures("wall time", promises.pool, promises.standard, promises.ratio);
    PrintPromiseFigures("thread CPU time", promises.poolCpu, promises.standardCpu, promises.ratioCpu);
    return 0;
}
