#pragma once
// How busy the machine was: the benchmarks print it beside their figures.
#include <cstdio>
#include <string>

namespace kv {

// The 1-, 5- and 15-minute load averages as /proc/loadavg gives them, and the
// number of processors online.
inline std::string LoadAverage() {
    char text[64] = "unknown";
    if (FILE* file = std::fopen("/proc/loadavg", "r")) {
        double one = 0, five = 0, fifteen = 0;
        if (std::fscanf(file, "%lf %lf %lf", &one, &five, &fifteen) == 3)
            std::snprintf(text, sizeof text, "%.2f %.2f %.2f", one, five, fifteen);
        std::fclose(file);
    }
    return text;
}

}  // namespace kv
