#include "libs/files/ReadLine.h"

#include <cstdint>

#include "libs/platform/FileDescriptor.h"

namespace kv {

namespace {

constexpr size_t kBlockSize = 1024;

// Length of the line end starting at block[i] (a CR or an LF). A CR that is
// the last byte read is followed by one more read of a single byte, so a
// CR LF split between two reads still counts as one line end.
int64_t LineEndLength(int descriptor, const char* block, size_t i, size_t count) {
    if (block[i] != '\r')
        return 1;
    if (i + 1 < count)
        return block[i + 1] == '\n' ? 2 : 1;
    char next = 0;
    int64_t peeked = ReadSomeBytes(descriptor, &next, 1);
    if (peeked < 0)
        return -1;
    return peeked == 1 && next == '\n' ? 2 : 1;
}

}  // namespace

bool ReadLine(int descriptor, std::string& line) {
    line.clear();
    int64_t start = DescriptorPosition(descriptor);
    if (start < 0)
        return false;
    char block[kBlockSize];
    for (;;) {
        int64_t count = ReadSomeBytes(descriptor, block, sizeof block);
        if (count < 0)
            return false;
        if (count == 0)
            return !line.empty();  // a last line without a line end
        const size_t size = static_cast<size_t>(count);
        size_t i = 0;
        while (i < size && block[i] != '\r' && block[i] != '\n')
            ++i;
        line.append(block, i);
        if (i == size)
            continue;
        int64_t endLength = LineEndLength(descriptor, block, i, size);
        if (endLength < 0)
            return false;
        return SeekDescriptor(descriptor, start + static_cast<int64_t>(line.size()) + endLength);
    }
}

}  // namespace kv
