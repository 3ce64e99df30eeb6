#include "launcher/clientfiles/FileDownloadJob.h"

#include "BuildConfig.h"
#include "launcher/clientfiles/ClientDownloads.h"
#include "launcher/clientfiles/ClientFileRules.h"
#include "launcher/clientfiles/ClientFileSave.h"
#include "launcher/launch/ConfigStore.h"
#include "launcher/clientfiles/DecodeLzmaAlone.h"
#include "launcher/clientfiles/SignedHash.h"
#include "libs/files/FileSystem.h"
#include "libs/files/Path.h"
#include "libs/hash/Whirlpool.h"
#include "libs/http/HttpRequest.h"
#include "libs/text/Base64Codec.h"
#include "libs/text/ByteBuffer.h"
#include "libs/platform/AlternateSignalStack.h"

#include <cstring>

namespace kv {

namespace {

constexpr const char* kSaveError = "err_save_file";
constexpr const char* kDownloadError = "err_downloading";
constexpr const char* kAcceptedContentType = "application/octet-stream";
// How long one wait on a transfer lasts before the stop flag is looked at again;
// a stop also cancels the transfer, which ends the wait at once.
constexpr std::chrono::milliseconds kTransferWait{250};

std::string Key(const char* prefix, uint32_t index) {
    return prefix + std::to_string(index);
}

}  // namespace

FileDownloadJob::FileDownloadJob(ClientDownloads& owner, uint32_t index) : owner(owner), index(index) {}

FileDownloadJob::~FileDownloadJob() {
    Join();
}

void FileDownloadJob::Start() {
    thread = std::thread(DownloadJobThreadMain, this);
}

void FileDownloadJob::Join() {
    if (thread.joinable())
        thread.join();
}

void FileDownloadJob::DownloadJobThreadMain(FileDownloadJob* job) {
    AlternateSignalStack crashStack;
    job->Run();
    job->done = true;
    job->owner.OnJobEnded();
}

bool FileDownloadJob::TransferProgress(uint64_t& received, uint64_t& expectedBytes) const {
    const auto current = CurrentRequest();
    if (!current)
        return false;
    received = current->BytesReceived();
    expectedBytes = current->BytesExpected();
    return true;
}

void FileDownloadJob::CancelTransfer() {
    if (const auto current = CurrentRequest())
        current->Cancel();
}

std::shared_ptr<HttpRequest> FileDownloadJob::CurrentRequest() const {
    std::lock_guard<std::mutex> lock(requestMutex);
    return request;
}

void FileDownloadJob::Fail(const char* messageKey, FatalCode code, int32_t subCode, const ErrorPair& pair,
                           const std::string& detailPath) {
    owner.FatalErrors().Raise(code, subCode, messageKey, pair, detailPath);
}

void FileDownloadJob::Succeed() {
    ok = true;
    done = true;
    owner.OnJobSucceeded();
}

void FileDownloadJob::Run() {
    const ConfigStore& config = owner.Config();
    const std::string name = config.GetString(Key("download_name_", index).c_str());
    const std::string crcText = config.GetString(Key("download_crc_", index).c_str());
    const std::string hashText = config.GetString(Key("download_hash_", index).c_str());
    // The name comes from the server: nothing may land outside the install folder.
    if (!IsSafeClientFileName(name)) {
        Fail(kSaveError, FatalCode::CreateFile, 0, {}, name);
        return;
    }
    path = JoinPath(owner.InstallFolder(), name);
    executable = name == config.GetString("binary_name");
    const uint32_t expectedCrc = ParseExpectedCrc(crcText);
    if (!OpenExpectedHash(hashText))
        return;
    if (owner.StopRequested())
        return;
    if (PathExists(path)) {
        const Step step = CheckFileOnDisk(expectedCrc);
        if (step == Step::Stop)
            return;
        if (step == Step::Ready) {
            Succeed();
            return;
        }
    }
    Download(name, expectedCrc);
}

// Decodes the base64 text and opens the signature with the public key; the
// result must be the leading byte and a 64-byte digest.
bool FileDownloadJob::OpenExpectedHash(const std::string& hashText) {
    ByteBuffer decoded;
    if (!Base64Codec::Instance().DecodeToBuffer(decoded, hashText)) {
        Fail(kSaveError, FatalCode::Digest, 0);
        return false;
    }
    if (owner.StopRequested())
        return false;
    OpenSignedHash(decoded.Data(), static_cast<size_t>(decoded.Position()), expected);
    if (expected.size() != kOpenedHashSize) {
        Fail(kSaveError, FatalCode::Digest, 0);
        return false;
    }
    return !owner.StopRequested();
}

FileDownloadJob::Step FileDownloadJob::CheckFileOnDisk(uint32_t expectedCrc) {
    switch (check.Check(path, expectedCrc, SignedDigest(expected), [this] { return owner.StopRequested(); })) {
    case LocalFileCheck::Outcome::Match:
        if (executable) {
            // A client program kept from an earlier run may lack its execute bit.
            if (const int error = MakeExecutable(path)) {
                Fail(kSaveError, FatalCode::OpenFile, 0, ErrorPair::FromErrno(error), path);
                return Step::Stop;
            }
        }
        return Step::Ready;
    case LocalFileCheck::Outcome::NoMatch: return Step::Download;
    case LocalFileCheck::Outcome::Stopped: return Step::Stop;
    case LocalFileCheck::Outcome::Failed: break;
    }
    Fail(kSaveError, FatalCode::UnreadableClientFile, 0, ErrorPair::FromErrno(check.Error()), path);
    return Step::Stop;
}

void FileDownloadJob::Download(const std::string& name, uint32_t expectedCrc) {
    const std::string codebase = owner.Config().GetString("codebase");
    if (!IsCodebaseOnDomain(codebase, KV_MAKER_DOMAIN)) {
        Fail(kSaveError, FatalCode::ClientFileDownload, 0);
        return;
    }
    const std::string url = ClientFileUrl(codebase, static_cast<uint32_t>(owner.BinaryType()), name, expectedCrc);
    auto fresh = std::make_shared<HttpRequest>();
    fresh->totalTimeout = 0;
    {
        std::lock_guard<std::mutex> lock(requestMutex);
        request = fresh;
    }
    // A stop between the check above and here would have found no request to
    // cancel; look again now that it is in place.
    if (owner.StopRequested())
        return;
    if (!fresh->Start(url.c_str(), nullptr)) {
        Fail(kDownloadError, FatalCode::ClientFileDownload, 0);
        return;
    }
    while (Poll()) {
        if (owner.StopRequested()) {
            fresh->Cancel();
            return;
        }
    }
}

bool FileDownloadJob::Poll() {
    const auto current = CurrentRequest();
    // Blocks while the transfer runs (no spinning); progress is read from the
    // request meanwhile.
    if (current->State() == RequestState::Running && !current->Wait(kTransferWait))
        return true;
    if (owner.StopRequested())
        return false;  // a cancelled transfer is no error
    const int32_t subCode = current->ResponseCode() != 0 ? current->ResponseCode() : current->ResultCode();
    if (current->State() != RequestState::Done) {
        Fail(kDownloadError, FatalCode::ClientFileDownload, subCode);
        return false;
    }
    if (!IsAcceptedContentType(current->ContentType())) {
        Fail(kDownloadError, FatalCode::ClientFileContentType, subCode);
        return false;
    }
    LzmaExpander expanded;
    int error = 0;
    const auto& body = current->Body();
    if (!DecodeLzmaAlone(body.data(), body.size(), expanded, error)) {
        Fail(kSaveError, FatalCode::Expansion, error);
        return false;
    }
    if (!VerifyData(expanded.Data(), expanded.Size()))
        return false;
    OnVerified(expanded.Data(), expanded.Size());
    if (!SaveFile(expanded.Data(), expanded.Size()))
        return false;
    Succeed();
    return false;
}

bool FileDownloadJob::VerifyData(const uint8_t* data, uint64_t size) {
    uint8_t digest[kWhirlpoolDigestSize];
    WhirlpoolDigest(data, static_cast<size_t>(size), digest);
    if (std::memcmp(digest, SignedDigest(expected), kWhirlpoolDigestSize) == 0)
        return true;
    Fail(kSaveError, FatalCode::Digest, 0);
    return false;
}

bool FileDownloadJob::IsAcceptedContentType(const std::string& contentType) const {
    return contentType == kAcceptedContentType;
}

bool FileDownloadJob::SaveFile(const uint8_t* data, uint64_t size) {
    // A name with folders needs them in the install folder.
    ErrorPair pair;
    if (!CreateDirectories(ParentPath(path), &pair)) {
        Fail(kSaveError, FatalCode::CreateFile, 0, pair, path);
        return false;
    }
    const ClientFileSaveResult result = SaveClientFile(path, data, static_cast<size_t>(size), executable);
    if (result.code != 0) {
        Fail(kSaveError, static_cast<FatalCode>(result.code), 0, ErrorPair::FromErrno(result.error), path);
        return false;
    }
    return true;
}

}  // namespace kv
