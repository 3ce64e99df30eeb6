#include "launcher/clientfiles/LocalFileCheck.h"

#include "launcher/clientfiles/ClientFileRules.h"
#include "libs/hash/Whirlpool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : fd(fd) {}
    ~Descriptor()
    {
        if (fd >= 0)
            close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd; }

private:
    int fd;
};

} // namespace

LocalFileCheck::Outcome LocalFileCheck::Check(const std::string& path, uint32_t expectedCrc,
                                              const uint8_t* expectedDigest,
                                              const std::function<bool()>& stopRequested)
{
    const bool symbolFile = IsSymbolFileName(path);
    bytesDone = 0;
    fileSize = 0;
    error = 0;
    const Descriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0) {
        error = errno;
        return stopRequested() ? Outcome::Stopped : Outcome::Failed;
    }
    struct stat status;
    if (fstat(file.Get(), &status) != 0) {
        error = errno;
        return stopRequested() ? Outcome::Stopped : Outcome::Failed;
    }
    fileSize = status.st_size;

    const std::unique_ptr<uint8_t[]> block(new uint8_t[kBlockSize]);
    uLong crc = crc32(0, nullptr, 0);
    WhirlpoolState whirlpool;
    WhirlpoolInit(&whirlpool);
    while (true) {
        const ssize_t got = read(file.Get(), block.get(), kBlockSize);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return stopRequested() ? Outcome::Stopped : Outcome::Failed;
        }
        bytesDone += got;
        crc = crc32_z(crc, block.get(), static_cast<size_t>(got));
        if (!symbolFile)
            WhirlpoolAdd(block.get(), static_cast<uint32_t>(got * 8), &whirlpool);
        if (stopRequested())
            return Outcome::Stopped;
    }
    if (static_cast<uint32_t>(crc) != expectedCrc)
        return Outcome::NoMatch;
    if (symbolFile)
        return Outcome::Match;
    uint8_t digest[kWhirlpoolDigestSize];
    WhirlpoolFinalize(&whirlpool, digest);
    return std::memcmp(digest, expectedDigest, kWhirlpoolDigestSize) == 0 ? Outcome::Match : Outcome::NoMatch;
}
