/*
 * Searches this process's memory map in /proc/self/maps for a mapped file whose path holds given
 * text.
 */
#include "support/ProcessMaps.h"

#include <fstream>

namespace kv {

bool MappedIntoThisProcess(const std::string& text) {
    return !MappedPathHolding(text).empty();
}

std::string MappedPathHolding(const std::string& text) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        // The path starts at the line's first slash; lines without one are skipped, and the text
        // is sought only in the path.
        const size_t path = line.find('/');
        if (path != std::string::npos && line.find(text, path) != std::string::npos)
            return line.substr(path);
    }
    return {};
}

}  // namespace kv
