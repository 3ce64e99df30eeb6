#include "launcher/clientfiles/ClientFileStream.h"

#include <utility>

#include "libs/files/ErrorPair.h"
#include "libs/files/FileSystem.h"
#include "libs/files/Path.h"

namespace kv {

ClientFileStream::ClientFileStream(std::string path, bool executable,
                                   std::function<bool(const std::string&)> acceptContentType)
    : path(std::move(path)),
      executable(executable),
      acceptContentType(std::move(acceptContentType)),
      decoder([this](const uint8_t* data, size_t size) { return Expanded(data, size); }) {
    WhirlpoolInit(&whirlpool);
}

bool ClientFileStream::Fail(FatalCode code, int32_t subCode, int error, bool onFile) {
    if (!failed)
        failure = {code, subCode, error, onFile};
    failed = true;
    writer.Discard();
    return false;
}

bool ClientFileStream::BeginBody(int32_t responseCode, const std::string& contentType) {
    if (responseCode < 200 || responseCode > 299 || !acceptContentType(contentType))
        return false;
    // A name with folders needs them in the install folder.
    ErrorPair pair;
    if (!CreateDirectories(ParentPath(path), &pair))
        return !Fail(FatalCode::CreateFile, 0, pair.code, true);
    const ClientFileSaveResult opened = writer.Open(path, executable);
    if (opened.code != 0)
        Fail(static_cast<FatalCode>(opened.code), 0, opened.error, true);
    return true;  // a failure ends the transfer at its first bytes
}

bool ClientFileStream::TakeBody(const uint8_t* data, size_t size) {
    if (failed)
        return false;
    if (decoder.Feed(data, size))
        return true;
    if (!decoder.OutputRefused())
        Fail(FatalCode::Expansion, decoder.Error(), 0, false);
    return false;
}

bool ClientFileStream::Expanded(const uint8_t* data, size_t size) {
    WhirlpoolAddBytes(data, size, &whirlpool);
    const ClientFileSaveResult written = writer.Write(data, size);
    if (written.code == 0)
        return true;
    return Fail(static_cast<FatalCode>(written.code), 0, written.error, true);
}

bool ClientFileStream::FinishExpansion(uint8_t* digest) {
    if (failed)
        return false;
    if (!decoder.Finish())
        return Fail(FatalCode::Expansion, decoder.Error(), 0, false);
    WhirlpoolFinalize(&whirlpool, digest);
    return true;
}

bool ClientFileStream::Commit() {
    const ClientFileSaveResult committed = writer.Commit();
    if (committed.code == 0)
        return true;
    return Fail(static_cast<FatalCode>(committed.code), 0, committed.error, true);
}

}  // namespace kv
