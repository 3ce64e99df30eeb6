// Verifying an intact install folder of 16 files of 64 MiB: the launcher's check
// (one thread per file, CRC-32 and Whirlpool in one pass over 256 KiB blocks) on
// each Whirlpool path this processor has, against `rhash --crc32 --whirlpool` over
// the same files, as one process and as eight in parallel (two files each), all
// from the page cache, in interleaved rounds.
// Usage: bench_VerifyInstallBench [--path "64-bit tables"|AVX2|AVX2+GFNI|AVX-512] [--rounds N]
#include "bench/LoadAverage.h"
#include "bench/Samples.h"
#include "bench/WhirlpoolBenchOptions.h"
#include "launcher/clientfiles/LocalFileCheck.h"
#include "libs/hash/Whirlpool.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace kv {

namespace {

// Sixteen files of 64 MiB make 1 GiB in all, which the report turns into MB/s.
constexpr int kFiles = 16;
constexpr size_t kFileSize = 64 << 20;
constexpr int kDefaultRounds = 5;
constexpr int kParallelPeers = 8;

// The CRC-32 and 64-byte Whirlpool digest a file must give, computed from the bytes in memory
// before they are written, so the checks are held against values that were not read back from
// disk.
struct Expected {
    uint32_t crc;
    uint8_t digest[64];
};

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Appends each path and its expected values in the same order, so index i names the same file in
// both vectors. Returns false at the first file that fails to open, write fully or close; the
// paths written before it stay in paths, so main can still remove them.
bool MakeFiles(const std::string& folder, std::vector<std::string>& paths, std::vector<Expected>& expected) {
    std::vector<uint8_t> data(kFileSize);
    for (int f = 0; f < kFiles; ++f) {
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<uint8_t>(((i + f) * 2654435761u) >> 11);
        const std::string path = folder + "/file" + std::to_string(f) + ".pak";
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file || std::fwrite(data.data(), 1, data.size(), file) != data.size() || std::fclose(file) != 0)
            return false;
        Expected e;
        e.crc = static_cast<uint32_t>(crc32_z(0, data.data(), data.size()));
        WhirlpoolDigest(data.data(), data.size(), e.digest);
        paths.push_back(path);
        expected.push_back(e);
    }
    return true;
}

// What the jobs do: one thread per file.
double TimeOurs(const std::vector<std::string>& paths, const std::vector<Expected>& expected) {
    // Atomic because every checking thread may increment it at the same time.
    std::atomic<int> matches{0};
    // The stop callback never asks for a stop, so each check runs to the end of its file.
    const auto stop = [] { return false; };
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (size_t i = 0; i < paths.size(); ++i) {
        // i is captured by value: captured by reference, the threads would read a loop variable
        // that keeps changing.
        threads.emplace_back([&, i] {
            LocalFileCheck check;
            if (check.Check(paths[i], expected[i].crc, expected[i].digest, stop) == LocalFileCheck::Outcome::Match)
                ++matches;
        });
    }
    for (auto& t : threads)
        t.join();
    const double seconds = Seconds(start);
    // A single mismatch or failed check gives -1, which RunRounds reports as a failure rather than
    // a time.
    return matches == static_cast<int>(paths.size()) ? seconds : -1;
}

double TimeRHash(const std::vector<std::string>& paths) {
    std::string command = "rhash --crc32 --whirlpool";
    for (const auto& p : paths)
        command += " '" + p + "'";
    command += " > /dev/null";
    const auto start = std::chrono::steady_clock::now();
    // Any non-zero exit status, including rhash not being installed, gives -1.
    if (std::system(command.c_str()) != 0)
        return -1;
    return Seconds(start);
}

// kParallelPeers processes at once, each over its share of the files.
double TimeParallelRHash(const std::vector<std::string>& paths) {
    std::string command = "printf '%s\\n'";
    for (const auto& p : paths)
        command += " '" + p + "'";
    // Division rounded up: 16 files over 8 peers gives 2 files per rhash; 17 files would give 3,
    // so only 6 processes would run.
    const size_t share = (paths.size() + kParallelPeers - 1) / kParallelPeers;
    // xargs starts up to kParallelPeers rhash processes at once, each given share paths from the
    // newline-separated list that printf writes.
    command += " | xargs -d '\\n' -P " + std::to_string(kParallelPeers) + " -n " + std::to_string(share) +
               " rhash --crc32 --whirlpool > /dev/null";
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0)
        return -1;
    return Seconds(start);
}

struct Contestant {
    std::string name;
    std::function<double()> run;  // seconds, negative on failure
    Samples seconds;
    // Above 1 means ours finished before the parallel peer in that round.
    Samples lead;  // ours only: the parallel peer's time over ours, round by round
};

// Every contestant once per round, starting one further along each round. The
// last contestant is the peer each of the first `ours` is held against.
bool RunRounds(std::vector<Contestant>& contestants, size_t ours, int rounds) {
    const size_t n = contestants.size();
    std::vector<double> seconds(n);
    for (int round = 0; round < rounds; ++round) {
        for (size_t i = 0; i < n; ++i) {
            // Rotation: with 5 contestants, round 0 runs 0, 1, 2, 3, 4 and round 2 runs 2, 3, 4,
            // 0, 1, so each contestant takes every position in turn.
            const size_t c = (i + round) % n;
            seconds[c] = contestants[c].run();
            if (seconds[c] < 0) {
                std::fprintf(stderr, "%s failed\n", contestants[c].name.c_str());
                // The first failure ends all rounds, and main prints no figures.
                return false;
            }
            contestants[c].seconds.Add(seconds[c]);
        }
        // Runs after the whole round, so seconds[n - 1] holds this round's parallel-rhash time,
        // whatever position it ran in.
        for (size_t c = 0; c < ours; ++c)
            contestants[c].lead.Add(seconds[n - 1] / seconds[c]);
    }
    return true;
}

}  // namespace

}  // namespace kv

using namespace kv;

int main(int argc, char** argv) {
    const WhirlpoolBenchOptions options = ParseWhirlpoolBenchOptions(argc, argv, kDefaultRounds);
    if (options.paths.empty())
        return 2;
    // Recorded before any contestant selects a path, so it names the launcher's choice and can be
    // restored at the end.
    const WhirlpoolPath launcherPath = WhirlpoolFastestPath();
    char folderTemplate[] = "/tmp/kv-verify-bench-XXXXXX";
    if (!mkdtemp(folderTemplate)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string folder = folderTemplate;
    std::vector<std::string> paths;
    std::vector<Expected> expected;
    int status = 0;
    std::vector<Contestant> contestants;
    for (WhirlpoolPath path : options.paths) {
        contestants.push_back({std::string("ours, ") + WhirlpoolPathName(path),
                               [&, path] {
                                   WhirlpoolSelectPath(path);
                                   return TimeOurs(paths, expected);
                               },
                               {},
                               {}});
    }
    // ours is the number of our contestants; contestants[ours] is then the single rhash and the
    // last one is the parallel rhash, the order RunRounds and the report rely on.
    const size_t ours = contestants.size();
    contestants.push_back({"rhash", [&] { return TimeRHash(paths); }, {}, {}});
    contestants.push_back(
        {std::to_string(kParallelPeers) + " x rhash in parallel", [&] { return TimeParallelRHash(paths); }, {}, {}});
    if (!MakeFiles(folder, paths, expected)) {
        std::fprintf(stderr, "cannot write the files\n");
        status = 1;
    } else {
        const std::string loadBefore = LoadAverage();
        if (!RunRounds(contestants, ours, options.rounds)) {
            status = 1;
        } else {
            // 16 × 67108864 bytes is 1073.7 MB; dividing by the median seconds gives MB/s.
            const double megabytes = kFiles * static_cast<double>(kFileSize) / 1e6;
            std::printf("Verify %d files of %zu MiB (%u cores online), %d interleaved rounds; load average %s before, "
                        "%s after\n",
                        kFiles, kFileSize >> 20, std::thread::hardware_concurrency(), options.rounds,
                        loadBefore.c_str(), LoadAverage().c_str());
            const Samples& single = contestants[ours].seconds;
            for (const Contestant& c : contestants) {
                std::printf("  %-24s median %6.3f s (%6.3f-%6.3f)  %7.1f MB/s", c.name.c_str(), c.seconds.Median(),
                            c.seconds.Lowest(), c.seconds.Highest(), megabytes / c.seconds.Median());
                if (!c.lead.Empty())
                    std::printf("   speed / rhash %.2f, / %d x rhash per round %.2f (%.2f-%.2f)%s",
                                single.Median() / c.seconds.Median(), kParallelPeers, c.lead.Median(), c.lead.Lowest(),
                                c.lead.Highest(),
                                c.name == std::string("ours, ") + WhirlpoolPathName(launcherPath)
                                    ? "  what the launcher uses"
                                    : "");
                std::printf("\n");
            }
            std::printf("goals on 8 cores: at least 5 x one rhash, at least 1.00 x %d parallel rhash, on every path\n",
                        kParallelPeers);
        }
    }
    // Restores the launcher's path, also when writing the files or a round failed.
    WhirlpoolSelectPath(launcherPath);
    // Removes whatever files were written, even after a failed write, and then the folder.
    for (const auto& p : paths)
        unlink(p.c_str());
    rmdir(folder.c_str());
    return status;
}
