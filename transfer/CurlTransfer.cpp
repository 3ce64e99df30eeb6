#include "transfer/CurlTransfer.h"

#include <curl/curl.h>

#include <cstdint>
#include <string_view>

#include "transfer/CurlLibrary.h"
#include "transfer/TransferEvents.h"
#include "libs/threads/SteadyClock.h"

namespace kv {

namespace {

// A request gives these itself to a transfer that did not report; they must be
// the codes libcurl gives such ends.
static_assert(static_cast<int32_t>(CurlResult::WriteError) == CURLE_WRITE_ERROR);
static_assert(static_cast<int32_t>(CurlResult::TimedOut) == CURLE_OPERATION_TIMEDOUT);
static_assert(static_cast<int32_t>(CurlResult::AbortedByCallback) == CURLE_ABORTED_BY_CALLBACK);
static_assert(static_cast<int32_t>(CurlResult::TooManyRedirects) == CURLE_TOO_MANY_REDIRECTS);
static_assert(static_cast<int32_t>(CurlResult::ReceiveError) == CURLE_RECV_ERROR);

// libcurl, once Run has loaded it.
const CurlLibrary& Curl() {
    return *CurlLibrary::Get();
}

// Most header bytes kept over a whole transfer, redirects included.
constexpr size_t kMaxHeaderBytes = 1024 * 1024;

// Most bytes of a followed redirect's own body read (and dropped).
constexpr size_t kMaxRedirectBodyBytes = 1024 * 1024;

// The longest wait for the network in one go: the requester hears from the
// transfer at least this often (TransferEvents::StillWorking).
constexpr int kLongestPollMs = 1000;

// libcurl's receive buffer: larger pieces mean fewer calls for the body.
constexpr long kReceiveBufferBytes = 64 * 1024;

// text begins with the lower-case prefix, its ASCII letters compared without
// regard to case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        const char c = text[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != prefix[i])
            return false;
    }
    return true;
}

bool IsHttps(const std::string& url) {
    return StartsWithNoCase(url, "https://");
}

// A redirect may lead only to the web, and a secure transfer never continues
// in plain text.
bool IsAllowedHop(const std::string& from, const std::string& to) {
    return IsHttps(to) || (!IsHttps(from) && StartsWithNoCase(to, "http://"));
}

// The settings that do not change from hop to hop.
void SetOptions(CURL* easy, const TransferSettings& settings) {
    Curl().easy_setopt(easy, CURLOPT_URL, settings.url.c_str());
    if (!settings.body.empty()) {
        Curl().easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(settings.body.size()));
        Curl().easy_setopt(easy, CURLOPT_POSTFIELDS, settings.body.c_str());
    }
    Curl().easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    if (!settings.userAgent.empty())
        Curl().easy_setopt(easy, CURLOPT_USERAGENT, settings.userAgent.c_str());
    Curl().easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    Curl().easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    // Redirects are followed by Transfer, one hop at a time, so each can be
    // looked at before anything is asked of the place it points to.
    Curl().easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    Curl().easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    Curl().easy_setopt(easy, CURLOPT_TIMEOUT, static_cast<long>(settings.totalTimeout));
    if (settings.totalTimeout == 0 && settings.lowSpeedTime != 0) {
        Curl().easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        Curl().easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(settings.lowSpeedTime));
        // The speed is checked only once connected: a secure handshake that
        // stalls would otherwise wait libcurl's own 300 s.
        Curl().easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, static_cast<long>(settings.lowSpeedTime));
    }
    if (settings.proxyUser.empty())
        Curl().easy_setopt(easy, CURLOPT_PROXY, "");  // no proxy, not even the system's
    if (settings.requestFileTime)
        Curl().easy_setopt(easy, CURLOPT_FILETIME, 1L);
    if (settings.headOnly) {
        Curl().easy_setopt(easy, CURLOPT_NOBODY, 1L);
        Curl().easy_setopt(easy, CURLOPT_HEADER, 1L);
    }
    if (!settings.caFile.empty())
        Curl().easy_setopt(easy, CURLOPT_CAINFO, settings.caFile.c_str());
}

// The system's error number behind a transfer that failed on its socket; 0
// for any other failure (libcurl keeps the number of an earlier failed
// connection attempt, which must not be blamed for a later failure).
int32_t SocketErrnoOf(CURL* easy, int32_t result) {
    if (result != CURLE_COULDNT_CONNECT && result != CURLE_SEND_ERROR && result != CURLE_RECV_ERROR)
        return 0;
    long error = 0;
    if (Curl().easy_getinfo(easy, CURLINFO_OS_ERRNO, &error) != CURLE_OK || error < 0 || error > INT32_MAX)
        return 0;
    return static_cast<int32_t>(error);
}

}  // namespace

TransferResults CurlTransfer::Run() {
    const CurlLibrary* const curl = settings.url.empty() ? nullptr : CurlLibrary::Get();
    CURL* easy = curl == nullptr ? nullptr : curl->easy_init();
    if (easy == nullptr)
        return results;  // failed, with no code: libcurl is not there

    SetOptions(easy, settings);
    Curl().easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &CurlTransfer::OnTransferInfo);
    Curl().easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    Curl().easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CurlTransfer::OnBody);
    Curl().easy_setopt(easy, CURLOPT_WRITEDATA, this);
    Curl().easy_setopt(easy, CURLOPT_HEADERFUNCTION, &CurlTransfer::OnHeader);
    Curl().easy_setopt(easy, CURLOPT_HEADERDATA, this);
    std::string proxyCredentials;
    if (!settings.proxyUser.empty()) {
        proxyCredentials = settings.proxyUser + ":" + settings.proxyPassword;
        Curl().easy_setopt(easy, CURLOPT_PROXYUSERPWD, proxyCredentials.c_str());
    }
    curl_slist* headers = nullptr;
    for (const std::string& line : settings.headerLines) {
        if (curl_slist* grown = Curl().slist_append(headers, line.c_str()))
            headers = grown;
    }
    if (headers)
        Curl().easy_setopt(easy, CURLOPT_HTTPHEADER, headers);

    progressClockMs = transferStartMs = SteadyMilliseconds();
    easyHandle = easy;
    results.resultCode = Transfer(easy);
    easyHandle = nullptr;
    if (results.resultCode != CURLE_OK) {
        results.errorText = "Error";
        results.timedOut = results.resultCode == CURLE_OPERATION_TIMEDOUT;
        results.socketErrno = SocketErrnoOf(easy, results.resultCode);
    } else {
        results.done = ReadAnswer(easy);
    }
    Curl().easy_cleanup(easy);
    Curl().slist_free_all(headers);
    return results;
}

// Runs the transfer through a multi handle of its own, so that the stop
// descriptor can wake it out of its wait for the network; follows its
// redirects hop by hop. Returns libcurl's result.
int32_t CurlTransfer::Transfer(void* easy) {
    CURLM* transfer = Curl().multi_init();
    if (transfer == nullptr)
        return CURLE_OUT_OF_MEMORY;
    results.hops.push_back(settings.url);
    int32_t result = CURLE_OK;
    while ((result = TransferOnce(transfer, easy)) == CURLE_OK && settings.followRedirects) {
        long code = 0;
        char* location = nullptr;
        Curl().easy_getinfo(static_cast<CURL*>(easy), CURLINFO_RESPONSE_CODE, &code);
        if (code < 300 || code > 399 ||
            Curl().easy_getinfo(static_cast<CURL*>(easy), CURLINFO_REDIRECT_URL, &location) != CURLE_OK || !location)
            break;
        if ((result = NextHop(easy, location)) != CURLE_OK)
            break;
    }
    Curl().multi_cleanup(transfer);
    return result;
}

// One answer: from the request for the current hop to its end.
int32_t CurlTransfer::TransferOnce(void* multiHandle, void* easy) {
    CURLM* transfer = static_cast<CURLM*>(multiHandle);
    Curl().multi_add_handle(transfer, static_cast<CURL*>(easy));
    CURLcode result = CURLE_OK;
    curl_waitfd stopWait{};
    stopWait.fd = events.StopDescriptor();
    stopWait.events = CURL_WAIT_POLLIN;
    const unsigned waitCount = stopWait.fd >= 0 ? 1 : 0;
    for (bool finished = false; !finished;) {
        if (stop) {
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        int running = 0;
        if (Curl().multi_perform(transfer, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        int left = 0;
        while (CURLMsg* message = Curl().multi_info_read(transfer, &left)) {
            if (message->msg == CURLMSG_DONE) {
                result = message->data.result;
                finished = true;
            }
        }
        if (finished)
            break;
        stopWait.revents = 0;
        Curl().multi_poll(transfer, waitCount ? &stopWait : nullptr, waitCount, kLongestPollMs, nullptr);
        if (stopWait.revents != 0)
            stop = true;
        events.StillWorking();
    }
    Curl().multi_remove_handle(transfer, static_cast<CURL*>(easy));
    return result;
}

// Looks at a redirect's target before anything is asked of it and points the
// handle there; libcurl's result for a redirect that is not followed.
int32_t CurlTransfer::NextHop(void* handle, const std::string& location) {
    CURL* easy = static_cast<CURL*>(handle);
    if (results.hops.size() > TransferSettings::kMaxRedirects)
        return CURLE_TOO_MANY_REDIRECTS;
    long code = 0;
    Curl().easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
    if (!IsAllowedHop(results.hops.back(), location) || (settings.asksBeforeFollowing && !events.MayFollow(location))) {
        results.redirectRefused = true;
        results.redirectUrl = location;
        results.responseCode = static_cast<int32_t>(code);
        return CURLE_UNSUPPORTED_PROTOCOL;  // as libcurl refuses a place it may not go
    }
    if (settings.totalTimeout != 0) {
        const int64_t left = static_cast<int64_t>(settings.totalTimeout) * 1000 -
                             (SteadyMilliseconds() - transferStartMs);
        if (left <= 0)
            return CURLE_OPERATION_TIMEDOUT;
        Curl().easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(left));
    }
    // As browsers do: only 307 and 308 repeat a POST at the new place.
    if (!settings.body.empty() && code != 307 && code != 308)
        Curl().easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    results.hops.push_back(location);
    Curl().easy_setopt(easy, CURLOPT_URL, location.c_str());
    hopBody = HopBody::Undecided;
    results.bytesReceived = 0;
    results.bytesExpected = 0;
    events.Progress(0, 0);
    progressClockMs = SteadyMilliseconds();
    return CURLE_OK;
}

// Reads what a successful transfer answered: whether it is Done.
bool CurlTransfer::ReadAnswer(void* handle) {
    CURL* easy = static_cast<CURL*>(handle);
    long remoteTime = -1;
    if (Curl().easy_getinfo(easy, CURLINFO_FILETIME, &remoteTime) == CURLE_OK)
        results.fileTime = static_cast<int32_t>(remoteTime);
    long code = 0;
    if (Curl().easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code) != CURLE_OK)
        return false;
    results.responseCode = static_cast<int32_t>(code);
    if (code >= 200 && code <= 299) {
        char* type = nullptr;
        if (Curl().easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &type) != CURLE_OK)
            return false;
        if (type)
            results.contentType = type;
        return true;
    }
    if (code >= 300 && code <= 399) {
        char* location = nullptr;
        if (Curl().easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location) != CURLE_OK)
            return false;
        if (location)
            results.redirectUrl = location;
        return true;
    }
    return false;
}

int CurlTransfer::OnProgress(uint64_t downloadTotal, uint64_t downloaded) {
    const int64_t now = SteadyMilliseconds();
    if (downloaded > results.bytesReceived)
        progressClockMs = now;
    else if (settings.stallTimeout != 0 && now > progressClockMs + static_cast<int64_t>(settings.stallTimeout) * 1000)
        stop = true;
    if (downloaded != results.bytesReceived || downloadTotal != results.bytesExpected) {
        results.bytesReceived = downloaded;
        results.bytesExpected = downloadTotal;
        events.Progress(downloaded, downloadTotal);
    }
    return stop ? 1 : 0;
}

int CurlTransfer::OnTransferInfo(void* self, int64_t downloadTotal, int64_t downloaded, int64_t, int64_t) {
    auto clampToUnsigned = [](int64_t count) { return count > 0 ? static_cast<uint64_t>(count) : 0; };
    return static_cast<CurlTransfer*>(self)->OnProgress(clampToUnsigned(downloadTotal), clampToUnsigned(downloaded));
}

size_t CurlTransfer::OnBody(char* data, size_t size, size_t count, void* self) {
    auto* transfer = static_cast<CurlTransfer*>(self);
    const size_t length = size * count;
    if (transfer->SkipsThisBody()) {
        transfer->skippedBytes += length;
        return transfer->skippedBytes <= kMaxRedirectBodyBytes ? length : 0;
    }
    const uint64_t limit = transfer->settings.maxBodyBytes;
    if (limit != 0 && length > limit - transfer->bodyBytesArrived) {
        // Returning less than was handed over makes libcurl end the transfer.
        transfer->results.bodyTooLarge = true;
        return 0;
    }
    transfer->bodyBytesArrived += length;
    return transfer->PassOn(reinterpret_cast<const uint8_t*>(data), length) ? length : 0;
}

bool CurlTransfer::SkipsThisBody() {
    if (hopBody == HopBody::Undecided) {
        long code = 0;
        Curl().easy_getinfo(static_cast<CURL*>(easyHandle), CURLINFO_RESPONSE_CODE, &code);
        // libcurl tells where a redirect points only once its body is over.
        const bool followed = settings.followRedirects && code >= 300 && code <= 399 && answerHasLocation;
        hopBody = followed ? HopBody::Skipped : HopBody::Kept;
    }
    return hopBody == HopBody::Skipped;
}

bool CurlTransfer::PassOn(const uint8_t* data, size_t length) {
    if (sinkUse == SinkUse::Undecided) {
        bool accepted = true;
        if (settings.hasSink) {
            // No body of a followed redirect gets here, so this is the final
            // answer's.
            long code = 0;
            char* type = nullptr;
            Curl().easy_getinfo(static_cast<CURL*>(easyHandle), CURLINFO_RESPONSE_CODE, &code);
            Curl().easy_getinfo(static_cast<CURL*>(easyHandle), CURLINFO_CONTENT_TYPE, &type);
            accepted = events.BeginBody(static_cast<int32_t>(code), type ? type : "");
        }
        sinkUse = accepted ? SinkUse::Accepted : SinkUse::Dropped;
    }
    return sinkUse == SinkUse::Dropped || events.TakeBody(data, length);
}

size_t CurlTransfer::OnHeader(char* data, size_t size, size_t count, void* self) {
    auto* transfer = static_cast<CurlTransfer*>(self);
    std::string& headerBytes = transfer->results.headerBytes;
    const size_t length = size * count;
    // Headers without end from a hostile server are cut off like a body.
    if (length > kMaxHeaderBytes - headerBytes.size())
        return 0;
    headerBytes.append(data, length);
    const std::string_view line(data, length);
    if (StartsWithNoCase(line, "http/"))
        transfer->answerHasLocation = false;  // a new answer begins
    else if (StartsWithNoCase(line, "location:") && line.find_first_not_of(" \t\r\n", 9) != std::string_view::npos)
        transfer->answerHasLocation = true;
    return length;
}

}  // namespace kv
