// Verifying an intact install folder of 16 files of 64 MiB: the launcher's check
// (one thread per file, CRC-32 and Whirlpool in one pass over 256 KiB blocks)
// against `rhash --crc32 --whirlpool` over the same files, both from the page
// cache, in the same run.
#include "launcher/clientfiles/LocalFileCheck.h"
#include "libs/hash/Whirlpool.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace kv {

namespace {

constexpr int kFiles = 16;
constexpr size_t kFileSize = 64 << 20;
constexpr int kRounds = 3;

struct Expected {
    uint32_t crc;
    uint8_t digest[64];
};

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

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
    std::atomic<int> matches{0};
    const auto stop = [] { return false; };
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (size_t i = 0; i < paths.size(); ++i) {
        threads.emplace_back([&, i] {
            LocalFileCheck check;
            if (check.Check(paths[i], expected[i].crc, expected[i].digest, stop) == LocalFileCheck::Outcome::Match)
                ++matches;
        });
    }
    for (auto& t : threads)
        t.join();
    const double seconds = Seconds(start);
    return matches == static_cast<int>(paths.size()) ? seconds : -1;
}

double TimeRHash(const std::vector<std::string>& paths) {
    std::string command = "rhash --crc32 --whirlpool";
    for (const auto& p : paths)
        command += " '" + p + "'";
    command += " > /dev/null";
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0)
        return -1;
    return Seconds(start);
}

}  // namespace

}  // namespace kv

using namespace kv;

int main() {
    char folderTemplate[] = "/tmp/kv-verify-bench-XXXXXX";
    if (!mkdtemp(folderTemplate)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string folder = folderTemplate;
    std::vector<std::string> paths;
    std::vector<Expected> expected;
    int status = 0;
    if (!MakeFiles(folder, paths, expected)) {
        std::fprintf(stderr, "cannot write the files\n");
        status = 1;
    } else {
        double ours = 1e9, rhash = 1e9;
        for (int round = 0; round < kRounds && status == 0; ++round) {
            const double o = TimeOurs(paths, expected);
            const double r = TimeRHash(paths);
            if (o < 0 || r < 0) {
                std::fprintf(stderr, "a check failed (ours %.3f, rhash %.3f)\n", o, r);
                status = 1;
            }
            ours = std::min(ours, o);
            rhash = std::min(rhash, r);
        }
        if (status == 0) {
            const double megabytes = kFiles * static_cast<double>(kFileSize) / 1e6;
            std::printf("Verify %d files of %zu MiB (%u cores online), best of %d\n", kFiles, kFileSize >> 20,
                        std::thread::hardware_concurrency(), kRounds);
            std::printf("  ours  %6.3f s  %7.1f MB/s\n", ours, megabytes / ours);
            std::printf("  rhash %6.3f s  %7.1f MB/s\n", rhash, megabytes / rhash);
            std::printf("ours / rhash speed = %.2f (goal on 8 cores: at least 5)\n", rhash / ours);
        }
    }
    for (const auto& p : paths)
        unlink(p.c_str());
    rmdir(folder.c_str());
    return status;
}
