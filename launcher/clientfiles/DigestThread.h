#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

#include "libs/hash/Whirlpool.h"

namespace kv {

// The Whirlpool digest of bytes another thread writes in place, taken on a
// thread of its own as they are written, so expanding a file and hashing it
// use two cores instead of one after the other. The hand-off is bounded: the
// writer waits while kMostUnhashed bytes wait for the hash, so the hash never
// falls far behind (and the written pages can leave memory soon).
//
// Without Start the bytes are hashed on the caller's thread (Add).
//
// The bytes may be a file mapping whose pages fault when read (the file cut
// underneath): the thread then stops at the fault, which Fault tells, and the
// writer no longer waits for it.
class DigestThread {
public:
    static constexpr uint64_t kMostUnhashed = 16u << 20;

    DigestThread();
    // Stops the thread first.
    ~DigestThread();
    DigestThread(const DigestThread&) = delete;
    DigestThread& operator=(const DigestThread&) = delete;

    // Hashes the bytes from data on (size of them at most), as Written
    // announces them; they must stay mapped until Finish or Stop.
    void Start(const uint8_t* data, uint64_t size);
    // The bytes before end are written: the thread hashes them. Waits while
    // more than kMostUnhashed would be waiting.
    void Written(uint64_t end);
    // The bytes before this point are hashed.
    uint64_t Hashed() const;
    // The next bytes, hashed on the caller's thread (when not started).
    void Add(const uint8_t* data, size_t size);
    // Hashes what is written and not yet hashed, ends the thread and writes
    // the digest of everything; false (no digest) after a fault.
    bool Finish(uint8_t* digest);
    // Ends the thread without hashing the rest.
    void Stop();
    // Where reading the bytes faulted (from data), once it has.
    std::optional<uint64_t> Fault() const;

private:
    static void DigestThreadMain(DigestThread* self);
    static void HashPiece(void* piece);
    void HashAsWritten();
    void End(bool hashTheRest);

    const uint8_t* data = nullptr;
    uint64_t size = 0;
    WhirlpoolState whirlpool;
    std::thread thread;
    mutable std::mutex mutex;  // guards the positions, the fault and the two flags
    std::condition_variable moreWritten;
    std::condition_variable moreHashed;
    uint64_t written = 0;
    uint64_t hashed = 0;
    std::optional<uint64_t> fault;
    bool finishing = false;
    bool stopping = false;
};

}  // namespace kv
