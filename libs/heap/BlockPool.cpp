/*
 * Hands out equal blocks from one aligned storage allocation, tracked by a 32-bit-per-word
 * occupancy bitmap, and falls back to the allocation context once every storage block is out.
 * Allocation tries released blocks kept in freeRecords first, then scans the bitmap from a cursor,
 * then overflows; each overflow block is recorded in the pool registry, which is how release tells
 * it apart and how the destructor finds the ones still out. Storage blocks are poisoned while free
 * and unpoisoned when handed out. Locked pools wrap each public entry in the mutex and call the
 * unlocked worker.
 */
#include "libs/heap/BlockPool.h"

#include "libs/heap/AllocatorStack.h"
#include "libs/heap/HeapFault.h"
#include "libs/heap/PoolPoison.h"
#include "libs/heap/PoolRegistry.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace kv {

namespace {
constexpr uint32_t kFullWord = 0xFFFFFFFF;

// The allocation context is asked for at least one byte, so an empty pool
// still gets distinct storage.
void* AllocateAtLeastOne(uint64_t size) {
    return AllocateAligned(std::max<uint64_t>(size, 1), 16);
}

}  // namespace

// bitmapWords rounds up: 33 blocks need 2 words. A blockSize of 0 is not a single bit, so
// blockShift is -1 then.
BlockPool::BlockPool(uint64_t count, uint64_t blockSize, uint32_t flags, uint64_t alignment)
    : blockCount(count),
      blockSize(blockSize),
      bitmapWords(count / 32 + (count % 32 != 0)),
      flags(flags),
      alignment(alignment),
      blockShift(std::has_single_bit(blockSize) ? std::countr_zero(blockSize) : -1) {
    if (alignment != 0 && !std::has_single_bit(alignment))
        EndPoolMisuse("A pool's alignment must be a power of two", nullptr);
    const uint64_t bytes = count * blockSize;
    // A product that wrapped does not divide back to count; it is reported as a request for the
    // largest size.
    if (blockSize != 0 && bytes / blockSize != count)
        EndOutOfMemory(~uint64_t{0}, alignment);
    if (alignment != 0) {
        // Since storage lies up to alignment bytes above the raw address, the extra alignment
        // bytes keep the whole run inside: raw 0x1010, alignment 64 gives storage 0x1040.
        rawStorage = AllocateAtLeastOne(bytes + alignment);
        // The first multiple strictly above the raw address.
        storage = reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(rawStorage) / alignment + 1) * alignment);
    } else {
        rawStorage = AllocateAtLeastOne(bytes);
        storage = rawStorage;
    }
    bitmap = static_cast<uint32_t*>(AllocateAtLeastOne(4 * bitmapWords));
    std::memset(bitmap, 0, 4 * bitmapWords);
    freeRecords = static_cast<PoolBlock*>(AllocateAtLeastOne(count * sizeof(PoolBlock)));
    if (flags & PoolLocked)
        mutex = std::make_unique<std::mutex>();
    // All storage starts closed to the sanitizer; Handed opens each block as it goes out.
    PoisonBlock(storage, bytes);
    // Only pools with storage are registered by range; the destructor removes the range under the
    // same test.
    if (count != 0)
        PoolRegistry::Instance().AddRange(*this);
}

BlockPool::~BlockPool() {
    if (overflowOut != 0) {
        // Overflow blocks still out are released the same way they were allocated, per
        // OverflowUnaligned.
        PoolRegistry::Instance().RemoveAllOverflow(*this, [this](const void* address) {
            void* block = const_cast<void*>(address);
            OverflowUnaligned() ? AllocatorStack::Free(block) : AllocatorStack::FreeAligned(block);
        });
    }
    if (blockCount != 0)
        PoolRegistry::Instance().RemoveRange(*this);
    UnpoisonBlock(storage, blockCount * blockSize);
    AllocatorStack::FreeAligned(freeRecords);
    AllocatorStack::FreeAligned(rawStorage);
    AllocatorStack::FreeAligned(bitmap);
}

bool BlockPool::OverflowUnaligned() const {
    return alignment == 0 || (flags & PoolUnalignedOverflow);
}

bool BlockPool::BitSet(uint64_t index) const {
    return bitmap[index / 32] & (uint32_t{1} << (index % 32));
}

void BlockPool::SetBit(uint64_t index) {
    bitmap[index / 32] |= uint32_t{1} << (index % 32);
}

void BlockPool::ClearBit(uint64_t index) {
    bitmap[index / 32] &= ~(uint32_t{1} << (index % 32));
}

bool BlockPool::InStorage(const void* address) const {
    // The unsigned difference wraps for addresses below storage, so one comparison rejects both
    // sides.
    return reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(storage) < blockCount * blockSize;
}

uint64_t BlockPool::BlocksOut() const {
    if (!mutex)
        return usedBlocks + overflowOut;
    std::lock_guard<std::mutex> lock(*mutex);
    return usedBlocks + overflowOut;
}

bool BlockPool::Contains(const void* address) const {
    return PoolRegistry::Instance().FindOverflow(address) == this;
}

PoolBlock BlockPool::Alloc() {
    if (!mutex)
        return AllocUnlocked();
    std::lock_guard<std::mutex> lock(*mutex);
    return AllocUnlocked();
}

PoolBlock BlockPool::AllocUnlocked() {
    // Order matters: recycled blocks first, then the bitmap, and overflow only when every storage
    // block is out.
    if (freeRecordCount != 0)
        return TakeFreeRecord();
    if (usedBlocks < blockCount)
        return TakeFromBitmap();
    return AllocOverflow();
}

// A storage block is handed out: counted, and open to the sanitizer.
PoolBlock BlockPool::Handed(PoolBlock block) {
    ++usedBlocks;
    peakBlocks = std::max(peakBlocks, usedBlocks + overflowOut);
    UnpoisonBlock(block.pointer, blockSize);
    return block;
}

// The first record goes; the last takes its place.
PoolBlock BlockPool::TakeFreeRecord() {
    PoolBlock block = freeRecords[0];
    // With one record left, the count drops to 0 and the record is copied onto itself.
    freeRecords[0] = freeRecords[--freeRecordCount];
    SetBit(block.index);
    return Handed(block);
}

PoolBlock BlockPool::TakeFromBitmap() {
    const uint64_t wholeWords = blockCount / 32;
    const uint64_t partialBits = blockCount % 32;
    // Entered only while usedBlocks < blockCount, so a clear bit exists and at most a second pass
    // from word 0 finds it.
    for (;;) {
        for (; cursor < wholeWords; ++cursor) {
            if (bitmap[cursor] != kFullWord) {
                // countr_one gives the lowest clear bit: word 0b0111 yields 3, block cursor * 32 +
                // 3.
                const uint64_t index = cursor * 32 + std::countr_one(bitmap[cursor]);
                SetBit(index);
                return Handed({PoolBlockKind::Storage, static_cast<char*>(storage) + index * blockSize, index});
            }
        }
        if (partialBits != 0) {
            // Bits past blockCount are forced on so they are never picked: 40 blocks leave 8 real
            // bits in word 1.
            const uint32_t word = bitmap[wholeWords] | ~((uint32_t{1} << partialBits) - 1);
            if (word != kFullWord) {
                const uint64_t index = wholeWords * 32 + std::countr_one(word);
                SetBit(index);
                return Handed({PoolBlockKind::Storage, static_cast<char*>(storage) + index * blockSize, index});
            }
        }
        // Blocks released behind the cursor: search again from the start.
        cursor = 0;
    }
}

PoolBlock BlockPool::AllocOverflow() {
    ++overflowCount;
    void* block;
    if (OverflowUnaligned()) {
        block = AllocatorStack::Alloc(blockSize);
        if (!block)
            EndOutOfMemory(blockSize, 0);
    } else {
        block = AllocateAligned(blockSize, alignment);
    }
    PoolRegistry::Instance().AddOverflow(block, *this);
    // Overflow indices continue past the storage ones: 100 blocks with 2 overflow out gives 102.
    const uint64_t index = blockCount + overflowOut;
    ++overflowOut;
    peakBlocks = std::max(peakBlocks, usedBlocks + overflowOut);
    return {PoolBlockKind::Overflow, block, index};
}

void BlockPool::Free(void* address) {
    if (!mutex)
        return FreeUnlocked(address);
    std::lock_guard<std::mutex> lock(*mutex);
    FreeUnlocked(address);
}

uint64_t BlockPool::IndexOf(uint64_t offset) const {
    return blockShift >= 0 ? offset >> blockShift : offset / blockSize;
}

void BlockPool::FreeUnlocked(void* address) {
    const uintptr_t offset = reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(storage);
    if (offset < blockCount * blockSize) {
        const uint64_t index = IndexOf(offset);
        // With blockSize 48, offset 50 maps to index 1, and 48 != 50 flags a pointer inside a
        // block.
        if (index * blockSize != offset)
            EndPoolMisuse("A released address is not the start of a pool block", address);
        if (!BitSet(index))
            EndPoolMisuse("A pool block was released twice", address);
        ReleaseStorageBlock(index);
        return;
    }
    // Removing the registry entry both proves the block is this pool's overflow and drops it.
    if (!PoolRegistry::Instance().RemoveOverflow(address, *this))
        EndPoolMisuse("A released address was never handed out by its pool", address);
    ReleaseOverflowBlock(address);
}

void BlockPool::ReleaseStorageBlock(uint64_t index) {
    void* block = static_cast<char*>(storage) + index * blockSize;
    // There is always room: a record per block that is out.
    freeRecords[freeRecordCount++] = {PoolBlockKind::Storage, block, index};
    ClearBit(index);
    --usedBlocks;
    PoisonBlock(block, blockSize);
}

void BlockPool::ReleaseTakenOverflow(void* address) {
    if (!mutex)
        return ReleaseOverflowBlock(address);
    std::lock_guard<std::mutex> lock(*mutex);
    ReleaseOverflowBlock(address);
}

void BlockPool::ReleaseOverflowBlock(void* address) {
    // The registry entry is gone already, dropped by FreeUnlocked or by the caller of
    // ReleaseTakenOverflow.
    --overflowOut;
    OverflowUnaligned() ? AllocatorStack::Free(address) : AllocatorStack::FreeAligned(address);
}

}  // namespace kv
