#pragma once
#include <cstdint>
#include <string>

namespace kv {

// A download run on a thread of its own; the client files are its one kind.
class DownloadJob {
public:
    virtual ~DownloadJob() = default;
    // Progress of the local-file check.
    virtual int64_t BytesDone() const { return 0; }
    virtual int64_t FileSize() const { return 0; }
    // The job's work, on its thread.
    virtual void Run() = 0;
    // Whether the expanded data, which streams to disk as it arrives and is
    // known here by its Whirlpool digest (64 bytes), is acceptable; raises its
    // own error when not.
    virtual bool VerifyData(const uint8_t* digest) {
        (void)digest;
        return true;
    }
    virtual bool IsAcceptedContentType(const std::string& contentType) const = 0;
    // After a successful verification, before the file takes its name.
    virtual void OnVerified() {}
};

}  // namespace kv
