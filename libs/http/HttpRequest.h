#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "libs/http/TransferResults.h"
#include "libs/http/TransferSettings.h"

namespace kv {

class ChannelProcess;
class HttpBodySink;

// Where a request stands.
enum class RequestState : int32_t { Idle = 0, Done = 1, Failed = 2, Running = 3 };

// One asynchronous HTTP or HTTPS transfer, run through libcurl by the transfer
// program (a helper started for it, see TransferHost) and followed by a
// TaskPool worker; libcurl and its TLS libraries, which never unload, thus
// never weigh on the launcher. The owner sets the settings, calls Start, then
// polls State (or blocks in Wait) until the request is Done or Failed, and only
// then reads the results. Destroying a request cancels a running transfer and
// waits for it.
class HttpRequest {
public:
    HttpRequest() = default;
    ~HttpRequest();
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    // Settings, written before Start: what the transfer program is asked to
    // do (Start fills in the URL and the body) ...
    TransferSettings settings;
    // ... and what this side does with its answer.
    uint64_t extraZeroBytes = 0;  // zero bytes appended after a 2xx answer with a content type
    // Asked on the worker thread before a redirect is followed, with the
    // absolute URL it points to: false ends the transfer there, failed with
    // RedirectRefused() set, and the refused place is never contacted. Empty:
    // any http or https place may follow.
    std::function<bool(const std::string& url)> mayFollow;
    // When set, the body goes to the sink as it arrives and Body() stays
    // empty. The sink must outlive the transfer.
    HttpBodySink* bodySink = nullptr;

    // Starts the transfer on the TaskPool (created when there is none). A null
    // or empty body makes a GET, any other a POST. Refused (false) while the
    // request is still running.
    bool Start(const char* url, const char* body);
    // Asks a running transfer to stop; it fails with libcurl's abort code. A
    // Cancel before Start ends the transfer that Start begins.
    void Cancel();

    RequestState State() const { return state.load(); }
    // Blocks until the request is Done or Failed or the time is up; true when
    // it has ended. Costs no CPU while it waits.
    bool Wait(std::chrono::milliseconds timeout);

    // Progress, readable at any time.
    uint64_t BytesReceived() const { return bytesReceived.load(); }
    uint64_t BytesExpected() const { return bytesExpected.load(); }

    // Results, valid once State() is Done or Failed.
    const std::string& Url() const { return settings.url; }
    // Every URL the transfer asked, the requested one first and the one whose
    // answer ended it last: where the content really came from. A refused
    // redirect's target is not among them.
    const std::vector<std::string>& Hops() const { return results.hops; }
    bool RedirectRefused() const { return results.redirectRefused; }
    const std::vector<uint8_t>& Body() const { return bodyBytes; }
    const std::string& HeaderBytes() const { return results.headerBytes; }
    const std::string& ContentType() const { return results.contentType; }
    const std::string& RedirectUrl() const { return results.redirectUrl; }
    const std::string& ErrorText() const { return results.errorText; }
    int32_t ResponseCode() const { return results.responseCode; }
    int32_t ResultCode() const { return results.resultCode; }
    // The system's error number behind a transfer that failed on its socket
    // (a connection refused or reset, say); 0: none.
    int32_t SocketErrno() const { return results.socketErrno; }
    bool TimedOut() const { return results.timedOut; }
    bool BodyTooLarge() const { return results.bodyTooLarge; }
    int32_t FileTime() const { return results.fileTime; }

private:
    // Why a transfer ended without the program's report: Broken when the
    // program said something it should not have, ChannelEnded when its
    // channel ended (the program closed it or is gone).
    enum class Unreported { Broken, ChannelEnded, SinkRefused, Silent, TooManyRedirects };

    // libcurl's code for such an end, as the program's own limits would give.
    static CurlResult CurlResultOf(bool cancelled, Unreported why);
    void Perform();
    bool Follow(ChannelProcess& transfer);
    // Runs the transfer in the transfer program and relays what it reports;
    // true when the program reported how the transfer ended.
    bool Relay(ChannelProcess& transfer);
    bool Answer(ChannelProcess& transfer, bool yes);
    // Notes that the channel has ended; false.
    bool ChannelEnded();
    bool TakeData(std::string_view bytes);
    // The settings as the program is sent them.
    TransferSettings SettingsOfTransfer() const;
    void TakeResults(TransferResults&& reported);
    void Publish(RequestState newState);
    void ResetResults();

    std::atomic<RequestState> state{RequestState::Idle};
    TransferResults results;  // the body aside
    std::vector<uint8_t> bodyBytes;
    std::atomic<uint64_t> bytesReceived{0};
    std::atomic<uint64_t> bytesExpected{0};
    Unreported unreported = Unreported::Broken;
    std::atomic<bool> cancel{false};
    std::future<void> future;

    // Lets Cancel end the running transfer at once.
    std::mutex wakeMutex;
    ChannelProcess* transferProgram = nullptr;
    // Lets Wait sleep until the state is published.
    std::mutex endMutex;
    std::condition_variable ended;
};

}  // namespace kv
