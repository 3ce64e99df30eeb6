#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "launcher/clientfiles/DownloadJob.h"
#include "launcher/clientfiles/LocalFileCheck.h"
#include "launcher/services/FatalCode.h"
#include "libs/files/ErrorPair.h"
#include "libs/lzma/LzmaWindowBudget.h"

namespace kv {

class ClientDownloads;
class ClientFileStream;
class HttpRequest;

// One client file: kept when the copy on disk matches its CRC-32 and signed
// Whirlpool digest, else downloaded from the codebase, expanded from LZMA-alone,
// verified and written into place. Any failure is fatal to the launch; a stop
// request ends the job without an error.
class FileDownloadJob : public DownloadJob {
public:
    FileDownloadJob(ClientDownloads& owner, uint32_t index);
    // The owner joins the thread first (Join).
    ~FileDownloadJob() override;
    FileDownloadJob(const FileDownloadJob&) = delete;
    FileDownloadJob& operator=(const FileDownloadJob&) = delete;

    // Starts the job's thread (DownloadJobThreadMain).
    void Start();
    void Join();

    int64_t BytesDone() const override { return check.BytesDone(); }
    int64_t FileSize() const override { return check.FileSize(); }
    void Run() override;
    bool VerifyData(const uint8_t* digest) override;
    bool IsAcceptedContentType(const std::string& contentType) const override;

    bool IsDone() const { return done.load(); }
    bool IsOk() const { return ok.load(); }
    // Bytes received and expected of the transfer, kept once it has ended;
    // false when there has been none.
    bool TransferProgress(uint64_t& received, uint64_t& expected) const;
    // Cancels the current transfer, so a waiting job wakes at once.
    void CancelTransfer();

private:
    enum class Step { Ready, Download, Stop };

    static void DownloadJobThreadMain(FileDownloadJob* job);
    bool OpenExpectedHash(const std::string& hashText);
    Step CheckFileOnDisk(uint32_t expectedCrc);
    void Download(const std::string& name, uint32_t expectedCrc);
    // One transfer of the file into place; true when it was given up only
    // because the window found no room, room then holding its claim in line.
    bool Fetch(const std::string& url, LzmaWindowBudget::Claim& room);
    // One wait on the transfer; true while it runs.
    bool Poll(ClientFileStream& stream);
    void FailStream(const ClientFileStream& stream);
    // Keeps the ended transfer's counts and lets the request (and with it
    // everything of the file) go.
    void ReleaseRequest();
    void Succeed();
    void Fail(const char* messageKey, FatalCode code, int32_t subCode, const ErrorPair& pair = {},
              const std::string& detailPath = {});
    std::shared_ptr<HttpRequest> CurrentRequest() const;

    ClientDownloads& owner;
    const uint32_t index;
    std::string path;
    bool executable = false;  // the client program ("binary_name")
    std::thread thread;
    mutable std::mutex requestMutex;
    std::shared_ptr<HttpRequest> request;
    bool transferEnded = false;  // with requestMutex, like the two counts
    uint64_t endedReceived = 0;
    uint64_t endedExpected = 0;
    std::atomic<bool> done{false};
    std::atomic<bool> ok{false};
    std::vector<uint8_t> expected;  // the opened signed hash: 65 bytes once accepted
    LocalFileCheck check;
};

}  // namespace kv
