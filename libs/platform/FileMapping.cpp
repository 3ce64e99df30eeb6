#include "libs/platform/FileMapping.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

namespace kv {

namespace {

uint64_t PageSize() {
    static const uint64_t size = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    return size;
}

}  // namespace

FileMapping::~FileMapping() {
    Unmap();
}

bool FileMapping::Map(int descriptor, uint64_t length) {
    Unmap();
    if (length == 0)
        return true;
    void* address = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
    if (address == MAP_FAILED)
        return false;
    data = static_cast<uint8_t*>(address);
    size = length;
    return true;
}

uint64_t FileMapping::Release(uint64_t offset, uint64_t length) {
    const uint64_t page = PageSize();
    const uint64_t begin = (offset + page - 1) / page * page;
    const uint64_t end = std::min(offset + length, size) / page * page;
    if (!data || end <= begin)
        return offset;
    // A shared file mapping keeps its dirty pages in the file: dropping them
    // here loses nothing.
    madvise(data + begin, end - begin, MADV_DONTNEED);
    return end;
}

void FileMapping::Prepare(uint64_t offset, uint64_t length) {
#ifdef MADV_POPULATE_WRITE
    const uint64_t page = PageSize();
    const uint64_t begin = offset / page * page;
    const uint64_t end = std::min(offset + length, size);
    // Older kernels refuse the advice (EINVAL): the pages then fault one by one.
    if (data && end > begin)
        madvise(data + begin, end - begin, MADV_POPULATE_WRITE);
#else
    (void)offset;
    (void)length;
#endif
}

void FileMapping::Unmap() {
    if (data)
        munmap(data, size);
    data = nullptr;
    size = 0;
}

}  // namespace kv
