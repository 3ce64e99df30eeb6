#include "support/ProcessMaps.h"

#include <fstream>

namespace kv {

bool MappedIntoThisProcess(const std::string& text) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find(text) != std::string::npos)
            return true;
    }
    return false;
}

}  // namespace kv
