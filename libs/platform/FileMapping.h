#pragma once
#include <cstddef>
#include <cstdint>

namespace kv {

// A shared, writable mapping of an open file, for output written in place: the
// pages written through it belong to the file (the kernel's page cache), not
// to the process's private memory, and reach the file without a copy.
//
// Touching a page beyond the file's end, or one the disk has no room for,
// raises SIGBUS: give the bytes their blocks first (ReserveDescriptorSpace).
class FileMapping {
public:
    FileMapping() = default;
    ~FileMapping();
    FileMapping(const FileMapping&) = delete;
    FileMapping& operator=(const FileMapping&) = delete;

    // Maps the file's first size bytes (beyond its current end too); false
    // with errno, e.g. ENODEV where the file system cannot map files.
    bool Map(int descriptor, uint64_t size);
    // Lets the whole pages inside [offset, offset + length) leave this
    // process; what was written there stays in the file, and touching them
    // again reads them back. Gives the end of the pages let go (offset, when
    // the range holds no whole page), where the next release may start.
    uint64_t Release(uint64_t offset, uint64_t length);
    // Faults the pages of [offset, offset + length) in for writing ahead of
    // their use, many at a time; only a hint.
    void Prepare(uint64_t offset, uint64_t length);
    void Unmap();

    uint8_t* Data() const { return data; }
    uint64_t Size() const { return size; }

private:
    uint8_t* data = nullptr;
    uint64_t size = 0;
};

}  // namespace kv
