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

bool ClientFileStream::Fail(PendingError error) {
    if (!failed)
        failure = std::move(error);
    failed = true;
    writer.Discard();
    return false;
}

bool ClientFileStream::FailOnFile(FatalCode code, int error) {
    return Fail({.messageKey = kSaveFileMessage,
                 .fatalCode = code,
                 .errorPair = ErrorPair::FromErrno(error),
                 .detailPath = path});
}

bool ClientFileStream::FailExpansion() {
    return Fail({.messageKey = kSaveFileMessage, .fatalCode = FatalCode::Expansion, .subCode = decoder.Error()});
}

bool ClientFileStream::BeginBody(int32_t responseCode, const std::string& contentType) {
    if (responseCode < 200 || responseCode > 299 || !acceptContentType(contentType))
        return false;
    // A name with folders needs them in the install folder.
    ErrorPair pair;
    if (!CreateDirectories(ParentPath(path), &pair))
        return !FailOnFile(FatalCode::CreateFile, pair.code);
    const ClientFileSaveResult opened = writer.Open(path, executable);
    if (!opened.Saved())
        FailOnFile(*opened.code, opened.error);
    return true;  // a failure ends the transfer at its first bytes
}

bool ClientFileStream::TakeBody(const uint8_t* data, size_t size) {
    if (failed)
        return false;
    if (decoder.Feed(data, size))
        return true;
    if (!decoder.OutputRefused())
        FailExpansion();
    return false;
}

bool ClientFileStream::Expanded(const uint8_t* data, size_t size) {
    WhirlpoolAddBytes(data, size, &whirlpool);
    const ClientFileSaveResult written = writer.Write(data, size);
    if (written.Saved())
        return true;
    return FailOnFile(*written.code, written.error);
}

bool ClientFileStream::FinishExpansion(uint8_t* digest) {
    if (failed)
        return false;
    if (!decoder.Finish())
        return FailExpansion();
    WhirlpoolFinalize(&whirlpool, digest);
    return true;
}

bool ClientFileStream::Commit() {
    const ClientFileSaveResult committed = writer.Commit();
    if (committed.Saved())
        return true;
    return FailOnFile(*committed.code, committed.error);
}

}  // namespace kv
