#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace kv {

// Checks a client file already on disk against its expected CRC-32 and Whirlpool
// digest in one pass over 256 KiB blocks; symbol files (".pdb") by CRC only.
// Progress is readable from other threads while the check runs.
class LocalFileCheck {
public:
    enum class Outcome { Match, NoMatch, Stopped, Failed };

    static constexpr size_t kBlockSize = 262144;

    // expectedDigest: 64 bytes. stopRequested is asked after every block.
    Outcome Check(const std::string& path, uint32_t expectedCrc, const uint8_t* expectedDigest,
                  const std::function<bool()>& stopRequested);

    int64_t FileSize() const { return fileSize.load(); }
    int64_t BytesDone() const { return bytesDone.load(); }
    // errno of a failed open or read; EINVAL for a pipe or a device at the
    // path, which are never opened.
    int Error() const { return error; }

private:
    std::atomic<int64_t> fileSize{0};
    std::atomic<int64_t> bytesDone{0};
    int error = 0;
};

}  // namespace kv
