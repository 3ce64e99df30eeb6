#include "launcher/clientfiles/ClientFileWriter.h"

#include <cerrno>
#include <string_view>
#include <utility>

#include "libs/files/TempFile.h"
#include "libs/platform/ByteLock.h"
#include "libs/platform/FileDescriptor.h"
#include "libs/platform/FileMapping.h"
#include "libs/platform/FilePermissions.h"

namespace kv {

namespace {

constexpr uint32_t kPlainMode = 0644;
constexpr uint32_t kExecutableMode = 0755;
constexpr int kLockAttempts = 3;

ClientFileSaveResult Failure(FatalCode code, int error) {
    return {code, error};
}

}  // namespace

ClientFileWriter::ClientFileWriter() = default;

ClientFileWriter::~ClientFileWriter() {
    Discard();
}

ClientFileSaveResult ClientFileWriter::Open(const std::string& path, bool executable) {
    Discard();
    // A cleaner that took a new file away before it was locked makes us start
    // over with another; that happens once in a blue moon, never for long.
    ByteLockHold hold;
    for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
        ErrorPair pair;
        file = std::make_unique<TempFile>(path, ClientFileTemporaryPattern(path), &pair);
        if (!file->IsOpen())
            return Failure(FatalCode::CreateFile, pair.code);
        hold = HoldByteLock(file->Descriptor(), file->Path(), kClientFileLockByte);
        if (hold.outcome != ByteLockOutcome::Busy)
            break;
    }
    switch (hold.outcome) {
    case ByteLockOutcome::Locked: lockHold = hold.descriptor; break;
    // A folder without locks is saved to all the same: launchers of other
    // instances leave an unlocked file there alone (see
    // RemoveLeftoverClientFileSaves).
    case ByteLockOutcome::Unsupported: break;
    case ByteLockOutcome::Busy: return Failure(FatalCode::CreateFile, EBUSY);
    case ByteLockOutcome::Failed: return Failure(FatalCode::CreateFile, hold.error);
    }
    return GiveMode(executable);
}

// Some file systems fix every file's mode themselves and refuse a change
// (vfat and exFAT give EPERM): the mode is then whatever they give. Only the
// client program needs something of it, that it can be run.
ClientFileSaveResult ClientFileWriter::GiveMode(bool executable) {
    const bool changed = SetDescriptorPermissions(file->Descriptor(), executable ? kExecutableMode : kPlainMode);
    const int refusal = changed ? EPERM : errno;
    if (executable && !ExecutableByCaller(file->Descriptor()))
        return Failure(FatalCode::CreateFile, refusal);
    return {};
}

ClientFileSaveResult ClientFileWriter::Write(const uint8_t* data, size_t size) {
    ErrorPair pair;
    if (!file || !file->WriteAll(std::string_view(reinterpret_cast<const char*>(data), size), &pair))
        return Failure(FatalCode::ShortWrite, file ? pair.code : EBADF);
    return {};
}

uint8_t* ClientFileWriter::Map(uint64_t size) {
    auto made = std::make_unique<FileMapping>();
    if (!file || !made->Map(file->Descriptor(), size))
        return nullptr;
    mapping = std::move(made);
    reserved = 0;
    released = 0;
    return mapping->Data();
}

ClientFileSaveResult ClientFileWriter::Reserve(uint64_t end) {
    if (!mapping)
        return Failure(FatalCode::ShortWrite, EBADF);
    if (end <= reserved)
        return {};
    if (!ReserveDescriptorSpace(file->Descriptor(), reserved, end - reserved))
        return Failure(FatalCode::ShortWrite, errno);
    // The new pages come in at once rather than one fault at a time.
    mapping->Prepare(reserved, end - reserved);
    reserved = end;
    return {};
}

void ClientFileWriter::Release(uint64_t end) {
    if (!mapping || end <= released)
        return;
    released = mapping->Release(released, end - released);
}

ClientFileSaveResult ClientFileWriter::MappingFault(uint64_t offset) const {
    int64_t size = 0;
    if (file && DescriptorSize(file->Descriptor(), size) && static_cast<uint64_t>(size) > offset)
        return Failure(FatalCode::ShortWrite, ENOSPC);
    return Failure(FatalCode::CreateFile, EIO);
}

ClientFileSaveResult ClientFileWriter::EndInPlace(uint64_t length) {
    if (!mapping)
        return Failure(FatalCode::ShortWrite, EBADF);
    mapping.reset();
    // Space was reserved ahead of the writing; a stream that ended early
    // leaves some of it unwritten.
    if (length != reserved && !ResizeDescriptor(file->Descriptor(), length))
        return Failure(FatalCode::ShortWrite, errno);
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
    const bool renamed = file->Commit(true, &pair);
    ReleaseLock();
    if (!renamed)
        return Failure(FatalCode::CreateFile, pair.code);
    return {};
}

void ClientFileWriter::Discard() {
    mapping.reset();
    file.reset();  // removed while still locked
    ReleaseLock();
}

void ClientFileWriter::ReleaseLock() {
    if (lockHold >= 0)
        CloseDescriptor(std::exchange(lockHold, -1));
}

}  // namespace kv
