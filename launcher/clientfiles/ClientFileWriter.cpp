#include "launcher/clientfiles/ClientFileWriter.h"

#include <cerrno>
#include <string_view>

#include "libs/files/TempFile.h"
#include "libs/platform/FileDescriptor.h"

namespace kv {

namespace {

constexpr uint32_t kPlainMode = 0644;
constexpr uint32_t kExecutableMode = 0755;

ClientFileSaveResult Failure(FatalCode code, int error) {
    return {code, error};
}

}  // namespace

ClientFileWriter::ClientFileWriter() = default;

ClientFileWriter::~ClientFileWriter() = default;

ClientFileSaveResult ClientFileWriter::Open(const std::string& path, bool executable) {
    ErrorPair pair;
    file = std::make_unique<TempFile>(path, ClientFileTemporaryPattern(path), &pair);
    if (!file->IsOpen())
        return Failure(FatalCode::CreateFile, pair.code);
    if (!SetDescriptorPermissions(file->Descriptor(), executable ? kExecutableMode : kPlainMode))
        return Failure(FatalCode::CreateFile, errno);
    return {};
}

ClientFileSaveResult ClientFileWriter::Write(const uint8_t* data, size_t size) {
    ErrorPair pair;
    if (!file || !file->WriteAll(std::string_view(reinterpret_cast<const char*>(data), size), &pair))
        return Failure(FatalCode::ShortWrite, file ? pair.code : EBADF);
    return {};
}

ClientFileSaveResult ClientFileWriter::Commit() {
    ErrorPair pair;
    if (!file)
        return Failure(FatalCode::CloseFile, EBADF);
    // On disk before it carries the real name, so a crash never leaves an empty
    // file there.
    if (!file->Close(&pair))
        return Failure(FatalCode::CloseFile, pair.code);
    if (!file->Commit(true, &pair))
        return Failure(FatalCode::CreateFile, pair.code);
    return {};
}

void ClientFileWriter::Discard() {
    file.reset();
}

}  // namespace kv
