/*
 * Runs the Whirlpool hash beside the writer. Start launches a thread over the mapped bytes,
 * Written moves the written mark and waits while too much is unhashed, and the thread hashes at
 * most 1 MiB a round outside the lock. Finish or Stop sets a flag, wakes both sides and joins. The
 * mutex guards the marks, the fault and the flags; the Whirlpool state is touched by the thread
 * alone while it runs, or by Add when none was started.
 */
#include "launcher/clientfiles/DigestThread.h"

#include <algorithm>

#include "libs/platform/AlternateSignalStack.h"
#include "libs/platform/MappingFault.h"

namespace kv {

namespace {

// Hashed between two reports of progress, so the writer waiting for room goes
// on soon.
constexpr uint64_t kPiece = 1u << 20;

// Carries one round's arguments through the void pointer that RunCatchingMappingFault passes to
// HashPiece.
struct Piece {
    const uint8_t* bytes;
    size_t size;
    WhirlpoolState* whirlpool;
};

}  // namespace

DigestThread::DigestThread() {
    WhirlpoolInit(&whirlpool);
}

DigestThread::~DigestThread() {
    Stop();
}

void DigestThread::Start(const uint8_t* bytes, uint64_t length) {
    data = bytes;
    size = length;
    thread = std::thread(DigestThreadMain, this);
}

void DigestThread::DigestThreadMain(DigestThread* self) {
    AlternateSignalStack crashStack;
    self->HashAsWritten();
}

void DigestThread::HashAsWritten() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        moreWritten.wait(lock, [this] { return stopping || finishing || written > hashed; });
        // Finishing returns only once written equals hashed; stopping returns at once.
        if (stopping || (finishing && written == hashed))
            return;
        const uint64_t from = hashed;
        // Example: 5 MiB written, 2 MiB hashed: this round hashes up to 3 MiB.
        const uint64_t to = std::min(written, from + kPiece);
        // Unlocked while hashing, so Written can move the mark meanwhile.
        lock.unlock();
        Piece piece{data + from, static_cast<size_t>(to - from), &whirlpool};
        uint64_t faultAt = 0;
        const bool read = RunCatchingMappingFault(data, size, HashPiece, &piece, faultAt);
        lock.lock();
        if (!read) {
            // The writer's wait also ends on a fault, so it is woken here.
            fault = faultAt;
            moreHashed.notify_all();
            return;
        }
        hashed = to;
        moreHashed.notify_all();
    }
}

void DigestThread::HashPiece(void* context) {
    const Piece& piece = *static_cast<const Piece*>(context);
    WhirlpoolAddBytes(piece.bytes, piece.size, piece.whirlpool);
}

void DigestThread::Written(uint64_t end) {
    std::unique_lock<std::mutex> lock(mutex);
    written = end;
    moreWritten.notify_one();
    // Example: 20 MiB written, 2 MiB hashed: waits until 4 MiB is hashed.
    moreHashed.wait(lock, [this] { return stopping || fault || written - hashed <= kMostUnhashed; });
}

uint64_t DigestThread::Hashed() const {
    std::lock_guard<std::mutex> lock(mutex);
    return hashed;
}

void DigestThread::Add(const uint8_t* bytes, size_t size) {
    WhirlpoolAddBytes(bytes, size, &whirlpool);
}

bool DigestThread::Finish(uint8_t* digest) {
    End(true);
    if (Fault())
        return false;
    WhirlpoolFinalize(&whirlpool, digest);
    return true;
}

std::optional<uint64_t> DigestThread::Fault() const {
    std::lock_guard<std::mutex> lock(mutex);
    return fault;
}

void DigestThread::Stop() {
    End(false);
}

void DigestThread::End(bool hashTheRest) {
    // No thread, because none was started or it was already joined: there is nothing to end.
    if (!thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(mutex);
        (hashTheRest ? finishing : stopping) = true;
    }
    moreWritten.notify_one();
    moreHashed.notify_all();
    thread.join();
}

}  // namespace kv
