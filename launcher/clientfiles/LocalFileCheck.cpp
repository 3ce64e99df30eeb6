/*
 * Reads a client file on disk once, block by block, feeding each block to CRC-32 and, except for
 * symbol files, to Whirlpool, and reports Match only when the CRC and then the digest agree. The
 * progress counters are reset at the start and advanced per block, so other threads can watch
 * them.
 */
#include "launcher/clientfiles/LocalFileCheck.h"

#include "launcher/clientfiles/ClientFileRules.h"
#include "libs/files/File.h"
#include "libs/hash/Whirlpool.h"

#include <zlib.h>

#include <cstring>
#include <memory>

namespace kv {

LocalFileCheck::Outcome LocalFileCheck::Check(const std::string& path, uint32_t expectedCrc,
                                              const uint8_t* expectedDigest,
                                              const std::function<bool()>& stopRequested) {
    const bool symbolFile = IsSymbolFileName(path);
    bytesDone = 0;
    fileSize = 0;
    error = 0;
    ErrorPair pair;
    // A pipe or a device at the path fails here at once instead of blocking.
    File file(path, kOpenReadOnly, &pair);
    int64_t size = 0;
    if (!file.IsOpen() || !file.Size(size, &pair)) {
        error = pair.code;
        // A failure seen after a stop is reported as Stopped, so a cancelled launch raises no
        // error.
        return stopRequested() ? Outcome::Stopped : Outcome::Failed;
    }
    fileSize = size;

    const std::unique_ptr<uint8_t[]> block(new uint8_t[kBlockSize]);
    uLong crc = crc32(0, nullptr, 0);
    WhirlpoolState whirlpool;
    WhirlpoolInit(&whirlpool);
    while (true) {
        const int64_t got = file.Read(block.get(), kBlockSize, &pair);
        if (got == 0)
            break;
        if (got < 0) {
            error = pair.code;
            return stopRequested() ? Outcome::Stopped : Outcome::Failed;
        }
        bytesDone += got;
        crc = crc32_z(crc, block.get(), static_cast<size_t>(got));
        if (!symbolFile)
            WhirlpoolAdd(block.get(), static_cast<uint32_t>(got * 8), &whirlpool);
        if (stopRequested())
            return Outcome::Stopped;
    }
    // The CRC is compared first, and the digest is only finalized when the CRC matches.
    if (static_cast<uint32_t>(crc) != expectedCrc)
        return Outcome::NoMatch;
    if (symbolFile)
        return Outcome::Match;
    uint8_t digest[kWhirlpoolDigestSize];
    WhirlpoolFinalize(&whirlpool, digest);
    return std::memcmp(digest, expectedDigest, kWhirlpoolDigestSize) == 0 ? Outcome::Match : Outcome::NoMatch;
}

}  // namespace kv
