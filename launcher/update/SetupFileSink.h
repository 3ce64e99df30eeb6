#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "libs/http/HttpBodySink.h"

namespace kv {

class TempFile;

// The setup program on its way to disk: a 2xx body of the setup program's
// content type is written as it arrives to a temporary file beside its place
// in the update folder, only the player's (0700), which takes that place on
// Commit. Nothing of the body is held in memory, whatever its size. The
// transfer feeds it on its worker thread; the launch thread commits it after
// the transfer has ended.
class SetupFileSink : public HttpBodySink {
public:
    // path: where the setup program goes; its folder is made when needed.
    explicit SetupFileSink(std::string path);
    ~SetupFileSink() override;
    SetupFileSink(const SetupFileSink&) = delete;
    SetupFileSink& operator=(const SetupFileSink&) = delete;

    bool BeginBody(int32_t responseCode, const std::string& contentType) override;
    bool TakeBody(const uint8_t* data, size_t size) override;

    // After a transfer that ended well with the setup program's content type:
    // puts what was written (an empty file for an empty body) in its place.
    // False when the folder or the file could not be made or written.
    bool Commit();

private:
    bool Open();

    const std::string path;
    std::unique_ptr<TempFile> file;
    bool failed = false;
};

}  // namespace kv
