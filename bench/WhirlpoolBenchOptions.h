#pragma once
// The options both Whirlpool benchmarks take: --path NAME, one compression path
// as WhirlpoolPathName names it (any case), and --rounds N.
#include "libs/hash/Whirlpool.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kv {

struct WhirlpoolBenchOptions {
    std::vector<WhirlpoolPath> paths;  // the one asked for, else every one this processor has
    int rounds = 0;
};

// Empty paths when the path asked for is unknown or missing here (said on stderr).
inline WhirlpoolBenchOptions ParseWhirlpoolBenchOptions(int argc, char** argv, int defaultRounds) {
    WhirlpoolBenchOptions options;
    options.rounds = defaultRounds;
    const char* asked = nullptr;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--path") == 0)
            asked = argv[i + 1];
        else if (std::strcmp(argv[i], "--rounds") == 0)
            options.rounds = std::max(1, std::atoi(argv[i + 1]));
    }
    for (WhirlpoolPath path :
         {WhirlpoolPath::Tables, WhirlpoolPath::Avx2, WhirlpoolPath::Avx2Gfni, WhirlpoolPath::Avx512}) {
        if ((!asked || strcasecmp(asked, WhirlpoolPathName(path)) == 0) && WhirlpoolPathAvailable(path))
            options.paths.push_back(path);
    }
    if (options.paths.empty())
        std::fprintf(stderr, "no path \"%s\" on this processor\n", asked ? asked : "");
    return options;
}

}  // namespace kv
