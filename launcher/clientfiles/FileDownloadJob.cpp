#include "launcher/clientfiles/FileDownloadJob.h"

#include "BuildConfig.h"
#include "launcher/clientfiles/ClientDownloads.h"
#include "launcher/clientfiles/ClientFileRules.h"
#include "launcher/clientfiles/ClientFileSave.h"
#include "launcher/clientfiles/ClientFileStream.h"
#include "launcher/config/ConfigView.h"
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

constexpr const char* kAcceptedContentType = "application/octet-stream";
// How long one wait on a transfer lasts before the stop flag is looked at again;
// a stop also cancels the transfer, which ends the wait at once.
constexpr std::chrono::milliseconds kTransferWait{250};
// Fetches of one file: the first, and one with its window's room granted,
// which a server that keeps to its file needs at most.
constexpr int kMostFetches = 2;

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
    std::lock_guard<std::mutex> lock(requestMutex);
    if (request) {
        received = request->BytesReceived();
        expectedBytes = request->BytesExpected();
        return true;
    }
    received = endedReceived;
    expectedBytes = endedExpected;
    return transferEnded;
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
    owner.FatalErrors().Raise(
        {.messageKey = messageKey, .fatalCode = code, .subCode = subCode, .errorPair = pair, .detailPath = detailPath});
}

void FileDownloadJob::Succeed() {
    ok = true;
    done = true;
    owner.OnJobSucceeded();
}

void FileDownloadJob::Run() {
    const ConfigView& config = owner.Config();
    const std::string name = config.DownloadName(index);
    const std::string crcText = config.DownloadCrc(index);
    const std::string hashText = config.DownloadHash(index);
    // The name comes from the server: nothing may land outside the install folder.
    if (!IsSafeClientFileName(name)) {
        Fail(kSaveFileMessage, FatalCode::CreateFile, 0, {}, name);
        return;
    }
    path = JoinPath(owner.InstallFolder(), name);
    executable = name == config.BinaryName();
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
        Fail(kSaveFileMessage, FatalCode::Digest, 0);
        return false;
    }
    if (owner.StopRequested())
        return false;
    OpenSignedHash(decoded.Data(), static_cast<size_t>(decoded.Position()), expected);
    if (expected.size() != kOpenedHashSize) {
        Fail(kSaveFileMessage, FatalCode::Digest, 0);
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
                Fail(kSaveFileMessage, FatalCode::OpenFile, 0, ErrorPair::FromErrno(error), path);
                return Step::Stop;
            }
        }
        return Step::Ready;
    case LocalFileCheck::Outcome::NoMatch: return Step::Download;
    case LocalFileCheck::Outcome::Stopped: return Step::Stop;
    case LocalFileCheck::Outcome::Failed: break;
    }
    Fail(kSaveFileMessage, FatalCode::UnreadableClientFile, 0, ErrorPair::FromErrno(check.Error()), path);
    return Step::Stop;
}

void FileDownloadJob::Download(const std::string& name, uint32_t expectedCrc) {
    const std::string codebase = owner.Config().Codebase();
    if (!IsCodebaseOnDomain(codebase, KV_MAKER_DOMAIN)) {
        Fail(kSaveFileMessage, FatalCode::ClientFileDownload, 0);
        return;
    }
    const std::string url = ClientFileUrl(codebase, static_cast<uint32_t>(owner.BinaryType()), name, expectedCrc);
    // A file whose window finds no room gives up its transfer and waits in
    // the budget's line holding nothing, then fetches again with the room
    // granted: no connection stands idle while it waits, however long the
    // files before it take on a slow line, and a stop ends the wait at once.
    LzmaWindowBudget::Claim room;
    for (int fetches = 1; Fetch(url, room); ++fetches) {
        // Fetched again with its window granted, the file fits it; a server
        // whose file asks for another window on each fetch would be fetched
        // for ever.
        if (fetches == kMostFetches) {
            Fail(kSaveFileMessage, FatalCode::Expansion, kLzmaDataError);
            return;
        }
        if (!room.WaitForTurn([this] { return owner.StopRequested(); }))
            return;
    }
}

bool FileDownloadJob::Fetch(const std::string& url, LzmaWindowBudget::Claim& room) {
    ClientFileStream stream(
        path, executable, [this](const std::string& type) { return IsAcceptedContentType(type); }, owner.WindowBudget(),
        std::move(room));
    auto fresh = std::make_shared<HttpRequest>();
    fresh->settings.totalTimeout = 0;
    fresh->settings.maxBodyBytes = ClientFileStream::kLargestBody;
    fresh->bodySink = &stream;
    // The codebase rule holds for every place the file's transfer is sent to.
    fresh->mayFollow = [](const std::string& place) { return IsCodebaseOnDomain(place, KV_MAKER_DOMAIN); };
    {
        std::lock_guard<std::mutex> lock(requestMutex);
        request = fresh;
    }
    // A stop between the check above and here would have found no request to
    // cancel; look again now that it is in place.
    if (owner.StopRequested()) {
        ReleaseRequest();
        return false;
    }
    if (!fresh->Start(url.c_str(), nullptr)) {
        ReleaseRequest();
        Fail(kDownloadingMessage, FatalCode::ClientFileDownload, 0);
        return false;
    }
    while (Poll(stream)) {
        if (owner.StopRequested()) {
            fresh->Cancel();
            // The transfer feeds the stream until it has ended; wait for that
            // (a cancelled transfer ends at once) before the stream goes.
            while (!fresh->Wait(kTransferWait)) {
            }
            break;
        }
    }
    ReleaseRequest();
    if (!stream.WaitsForRoom() || owner.StopRequested())
        return false;
    room = stream.TakeRoom();
    return true;
}

void FileDownloadJob::ReleaseRequest() {
    std::lock_guard<std::mutex> lock(requestMutex);
    if (request && request->State() != RequestState::Idle) {
        endedReceived = request->BytesReceived();
        endedExpected = request->BytesExpected();
        transferEnded = true;
    }
    request.reset();
}

void FileDownloadJob::FailStream(const ClientFileStream& stream) {
    owner.FatalErrors().Raise(stream.Failed());
}

bool FileDownloadJob::Poll(ClientFileStream& stream) {
    const auto current = CurrentRequest();
    // Blocks while the transfer runs (no spinning); progress is read from the
    // request meanwhile.
    if (current->State() == RequestState::Running && !current->Wait(kTransferWait))
        return true;
    if (owner.StopRequested())
        return false;  // a cancelled transfer is no error
    if (stream.WaitsForRoom())
        return false;  // nor is one given up for want of window room
    // The stream ends its transfer when the body cannot be expanded or written.
    if (stream.HasFailed()) {
        FailStream(stream);
        return false;
    }
    int32_t subCode = current->ResponseCode() != 0 ? current->ResponseCode() : current->ResultCode();
    if (current->State() != RequestState::Done) {
        if (current->BodyTooLarge())
            subCode = static_cast<int32_t>(TransferProblem::BodyTooLarge);
        owner.FatalErrors().Raise({.messageKey = kDownloadingMessage,
                                   .fatalCode = FatalCode::ClientFileDownload,
                                   .subCode = subCode,
                                   .causeErrno = current->SocketErrno()});
        return false;
    }
    if (!IsAcceptedContentType(current->ContentType())) {
        Fail(kDownloadingMessage, FatalCode::ClientFileContentType, subCode);
        return false;
    }
    uint8_t digest[kWhirlpoolDigestSize];
    if (!stream.FinishExpansion(digest)) {
        FailStream(stream);
        return false;
    }
    if (!VerifyData(digest))
        return false;
    OnVerified();
    if (!stream.Commit()) {
        FailStream(stream);
        return false;
    }
    Succeed();
    return false;
}

bool FileDownloadJob::VerifyData(const uint8_t* digest) {
    if (std::memcmp(digest, SignedDigest(expected), kWhirlpoolDigestSize) == 0)
        return true;
    Fail(kSaveFileMessage, FatalCode::Digest, 0);
    return false;
}

bool FileDownloadJob::IsAcceptedContentType(const std::string& contentType) const {
    return contentType == kAcceptedContentType;
}

}  // namespace kv
