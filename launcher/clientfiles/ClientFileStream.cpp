/*
 * Moves a downloaded body from the transfer to disk. BeginBody opens the temporary file through
 * the writer, and TakeBody feeds bytes to the decoder. The decoder then calls back Open and Extend
 * to map and reserve the file for expansion in place, or Expanded with each run when it keeps its
 * own window. After the transfer, FinishExpansion ends decoder and digest, and Commit renames the
 * file into place. Every failure goes through Fail, which keeps the first error, stops the digest
 * thread and drops the temporary file.
 */
#include "launcher/clientfiles/ClientFileStream.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "libs/files/ErrorPair.h"
#include "libs/files/FileSystem.h"
#include "libs/files/Path.h"

namespace kv {

// The decoder gets this object as its output space (Open, Extend) and a callback into Expanded; it
// is built last, after writer and digest.
ClientFileStream::ClientFileStream(std::string path, bool executable,
                                   std::function<bool(const std::string&)> acceptContentType,
                                   LzmaWindowBudget& windowBudget, LzmaWindowBudget::Claim room)
    : path(std::move(path)),
      executable(executable),
      acceptContentType(std::move(acceptContentType)),
      decoder([this](const uint8_t* data, size_t size) { return Expanded(data, size); }, this, windowBudget,
              std::move(room)) {}

// The digest is stopped before the writer is discarded, so its thread no longer reads the mapping
// when it goes.
bool ClientFileStream::Fail(PendingError error) {
    if (!failed)
        failure = std::move(error);
    failed = true;
    digest.Stop();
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

bool ClientFileStream::SavedOrFail(const ClientFileSaveResult& result) {
    return result.Saved() || FailOnFile(*result.code, result.error);
}

bool ClientFileStream::FailOnMappingFault(uint64_t offset) {
    return SavedOrFail(writer.MappingFault(offset));
}

bool ClientFileStream::BeginBody(int32_t responseCode, const std::string& contentType) {
    if (responseCode < 200 || responseCode > 299 || !acceptContentType(contentType))
        return false;
    // A name with folders needs them in the install folder.
    ErrorPair pair;
    // True despite the failure: the body is taken, and TakeBody ends the transfer at once since
    // failed is set.
    if (!CreateDirectories(ParentPath(path), &pair))
        return !FailOnFile(FatalCode::CreateFile, pair.code);
    SavedOrFail(writer.Open(path, executable));
    return true;  // a failure ends the transfer at its first bytes
}

bool ClientFileStream::TakeBody(const uint8_t* data, size_t size) {
    if (failed)
        return false;
    if (decoder.Feed(data, size))
        return true;
    // Feed gave false: waiting for room is no error, an output fault is a mapping fault, and a
    // refused output adds nothing here.
    if (decoder.WaitsForRoom())
        writer.Discard();  // the next transfer starts the file afresh
    else if (decoder.OutputFault())
        FailOnMappingFault(*decoder.OutputFault());
    else if (!decoder.OutputRefused())
        FailExpansion();
    return false;
}

uint8_t* ClientFileStream::Open(uint64_t size) {
    uint8_t* place = writer.Map(size);
    // The digest thread starts only on a mapping; null leaves the decoder to keep its own window
    // and call Expanded.
    if (place)
        digest.Start(place, size);
    return place;
}

uint64_t ClientFileStream::Extend(uint64_t position) {
    // Pages behind both the decoder's reach and the digest are done with.
    const uint64_t reach = decoder.Reach();
    // Example: position 40 MiB, reach 16 MiB, 30 MiB hashed: pages before 24 MiB are released;
    // until the position passes the reach nothing is.
    writer.Release(std::min(digest.Hashed(), position > reach ? position - reach : 0));
    // Reserves one step ahead, never past the size the header states: from 0 the first end is 8
    // MiB.
    const uint64_t end = std::min(position + kReserveStep, decoder.StatedSize());
    // Giving back position on failure grants no more room.
    return SavedOrFail(writer.Reserve(end)) ? end : position;
}

bool ClientFileStream::Expanded(const uint8_t* data, size_t size) {
    // In place the bytes are already in the mapping: only the digest is told how far they go,
    // which may wait for it to catch up.
    if (decoder.InPlace()) {
        digest.Written(decoder.Produced());
        const std::optional<uint64_t> fault = digest.Fault();
        return !fault || FailOnMappingFault(*fault);
    }
    digest.Add(data, size);
    return SavedOrFail(writer.Write(data, size));
}

bool ClientFileStream::FinishExpansion(uint8_t* digestBytes) {
    if (failed)
        return false;
    if (!decoder.Finish())
        return FailExpansion();
    if (!digest.Finish(digestBytes))
        return FailOnMappingFault(*digest.Fault());
    // With its own window everything was written already; in place the file is cut to what was
    // produced.
    return !decoder.InPlace() || SavedOrFail(writer.EndInPlace(decoder.Produced()));
}

bool ClientFileStream::Commit() {
    return SavedOrFail(writer.Commit());
}

}  // namespace kv
