#include "libs/http/HttpRequest.h"

#include <curl/curl.h>

#include <string_view>

#include "libs/http/CurlLibrary.h"
#include "libs/http/HttpBodySink.h"
#include "libs/threads/SteadyClock.h"
#include "libs/threads/TaskPool.h"

namespace kv {

namespace {

// libcurl, once a transfer has begun (Perform loaded it).
const CurlLibrary& Curl() {
    return *CurlLibrary::Get();
}

// Longest chain of redirects followed before the request fails.
constexpr long MaxRedirects = 20;

// Most header bytes kept over a whole transfer, redirects included.
constexpr size_t kMaxHeaderBytes = 1024 * 1024;

// Most bytes of a followed redirect's own body read (and dropped).
constexpr size_t kMaxRedirectBodyBytes = 1024 * 1024;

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

}  // namespace

HttpRequest::~HttpRequest() {
    Cancel();
    if (future.valid())
        future.wait();
}

bool HttpRequest::Start(const char* newUrl, const char* body) {
    if (state.exchange(RequestState::Running) == RequestState::Running)
        return false;
    // An earlier transfer has published its state; let its task finish leaving.
    if (future.valid())
        future.wait();
    ResetResults();
    url = newUrl ? newUrl : "";
    requestBody = body ? body : "";
    // The cancel flag is left as it is: a Cancel that came just before this
    // Start ends the transfer it starts. Each transfer clears it as it ends.
    future = TaskPool::SubmitToSingleton([this] { Perform(); });
    return true;
}

void HttpRequest::Cancel() {
    cancel = true;
    std::lock_guard<std::mutex> lock(wakeMutex);
    if (multi)
        Curl().multi_wakeup(static_cast<CURLM*>(multi));
}

bool HttpRequest::Wait(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(endMutex);
    if (state.load() == RequestState::Idle)
        return false;
    return ended.wait_for(lock, timeout, [this] {
        RequestState now = state.load();
        return now == RequestState::Done || now == RequestState::Failed;
    });
}

void HttpRequest::ResetResults() {
    bodyBytes.clear();
    headerBytes.clear();
    contentType.clear();
    redirectUrl.clear();
    errorText.clear();
    bytesReceived = 0;
    bytesExpected = 0;
    timedOut = false;
    bodyTooLarge = false;
    bodyBytesArrived = 0;
    sinkUse = SinkUse::Undecided;
    hopBody = HopBody::Undecided;
    skippedBytes = 0;
    answerHasLocation = false;
    hops.clear();
    redirectRefused = false;
    fileTime = -1;
    responseCode = 0;
    resultCode = 0;
}

void HttpRequest::Publish(RequestState newState) {
    {
        std::lock_guard<std::mutex> lock(endMutex);
        state.exchange(newState);
    }
    ended.notify_all();
}

void HttpRequest::Perform() {
    responseCode = 0;
    resultCode = 0;
    const CurlLibrary* const curl = url.empty() ? nullptr : CurlLibrary::Get();
    CURL* easy = curl == nullptr ? nullptr : curl->easy_init();
    if (easy == nullptr) {
        cancel = false;
        Publish(RequestState::Failed);
        return;
    }

    Curl().easy_setopt(easy, CURLOPT_URL, url.c_str());
    if (!requestBody.empty()) {
        Curl().easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(requestBody.size()));
        Curl().easy_setopt(easy, CURLOPT_POSTFIELDS, requestBody.c_str());
    }
    Curl().easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    if (!userAgent.empty())
        Curl().easy_setopt(easy, CURLOPT_USERAGENT, userAgent.c_str());
    Curl().easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &HttpRequest::OnTransferInfo);
    Curl().easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    Curl().easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    Curl().easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpRequest::OnBody);
    Curl().easy_setopt(easy, CURLOPT_WRITEDATA, this);
    Curl().easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpRequest::OnHeader);
    Curl().easy_setopt(easy, CURLOPT_HEADERDATA, this);
    // Redirects are followed here, one hop at a time, so each can be looked
    // at before anything is asked of the place it points to.
    Curl().easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    Curl().easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    Curl().easy_setopt(easy, CURLOPT_TIMEOUT, static_cast<long>(totalTimeout));
    if (totalTimeout == 0 && lowSpeedTime != 0) {
        Curl().easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        Curl().easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(lowSpeedTime));
    }
    std::string proxyCredentials;
    if (!proxyUser.empty()) {
        proxyCredentials = proxyUser + ":" + proxyPassword;
        Curl().easy_setopt(easy, CURLOPT_PROXYUSERPWD, proxyCredentials.c_str());
    } else {
        Curl().easy_setopt(easy, CURLOPT_PROXY, "");  // no proxy, not even the system's
    }
    curl_slist* headers = nullptr;
    for (const std::string& line : headerLines) {
        if (curl_slist* grown = Curl().slist_append(headers, line.c_str()))
            headers = grown;
    }
    if (headers)
        Curl().easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    if (requestFileTime)
        Curl().easy_setopt(easy, CURLOPT_FILETIME, 1L);
    if (headOnly) {
        Curl().easy_setopt(easy, CURLOPT_NOBODY, 1L);
        Curl().easy_setopt(easy, CURLOPT_HEADER, 1L);
    }
    if (!caFile.empty())
        Curl().easy_setopt(easy, CURLOPT_CAINFO, caFile.c_str());

    progressClockMs = transferStartMs = SteadyMilliseconds();
    easyHandle = easy;
    resultCode = Transfer(easy);
    easyHandle = nullptr;
    RequestState newState;
    if (resultCode != CURLE_OK) {
        errorText = "Error";
        timedOut = resultCode == CURLE_OPERATION_TIMEDOUT;
        newState = RequestState::Failed;
    } else {
        newState = ReadAnswer(easy);
    }
    Curl().easy_cleanup(easy);
    Curl().slist_free_all(headers);
    cancel = false;  // spent on this transfer
    Publish(newState);
}

// Runs the transfer through a multi handle of its own, so that Cancel can wake
// it out of its wait for the network instead of waiting for the next progress
// call; follows its redirects hop by hop. Returns libcurl's result.
int32_t HttpRequest::Transfer(void* easy) {
    CURLM* transfer = Curl().multi_init();
    if (transfer == nullptr)
        return CURLE_OUT_OF_MEMORY;
    {
        std::lock_guard<std::mutex> lock(wakeMutex);
        multi = transfer;
    }
    hops.push_back(url);
    int32_t result = CURLE_OK;
    while ((result = TransferOnce(transfer, easy)) == CURLE_OK && followRedirects) {
        long code = 0;
        char* location = nullptr;
        Curl().easy_getinfo(static_cast<CURL*>(easy), CURLINFO_RESPONSE_CODE, &code);
        if (code < 300 || code > 399 ||
            Curl().easy_getinfo(static_cast<CURL*>(easy), CURLINFO_REDIRECT_URL, &location) != CURLE_OK || !location)
            break;
        if ((result = NextHop(easy, location)) != CURLE_OK)
            break;
    }
    {
        std::lock_guard<std::mutex> lock(wakeMutex);
        multi = nullptr;
    }
    Curl().multi_cleanup(transfer);
    return result;
}

// One answer: from the request for the current hop to its end.
int32_t HttpRequest::TransferOnce(void* multiHandle, void* easy) {
    CURLM* transfer = static_cast<CURLM*>(multiHandle);
    Curl().multi_add_handle(transfer, static_cast<CURL*>(easy));
    CURLcode result = CURLE_OK;
    for (bool finished = false; !finished;) {
        if (cancel) {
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
        Curl().multi_poll(transfer, nullptr, 0, 1000, nullptr);
    }
    Curl().multi_remove_handle(transfer, static_cast<CURL*>(easy));
    return result;
}

// Looks at a redirect's target before anything is asked of it and points the
// handle there; libcurl's result for a redirect that is not followed.
int32_t HttpRequest::NextHop(void* handle, const std::string& location) {
    CURL* easy = static_cast<CURL*>(handle);
    if (hops.size() > static_cast<size_t>(MaxRedirects))
        return CURLE_TOO_MANY_REDIRECTS;
    long code = 0;
    Curl().easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
    if (!IsAllowedHop(hops.back(), location) || (mayFollow && !mayFollow(location))) {
        redirectRefused = true;
        redirectUrl = location;
        responseCode = static_cast<int32_t>(code);
        return CURLE_UNSUPPORTED_PROTOCOL;  // as libcurl refuses a place it may not go
    }
    if (totalTimeout != 0) {
        const int64_t left = static_cast<int64_t>(totalTimeout) * 1000 - (SteadyMilliseconds() - transferStartMs);
        if (left <= 0)
            return CURLE_OPERATION_TIMEDOUT;
        Curl().easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(left));
    }
    // As browsers do: only 307 and 308 repeat a POST at the new place.
    if (!requestBody.empty() && code != 307 && code != 308)
        Curl().easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    hops.push_back(location);
    Curl().easy_setopt(easy, CURLOPT_URL, location.c_str());
    hopBody = HopBody::Undecided;
    bytesReceived = 0;
    bytesExpected = 0;
    progressClockMs = SteadyMilliseconds();
    return CURLE_OK;
}

// Reads what a successful transfer answered; returns the new state.
RequestState HttpRequest::ReadAnswer(void* handle) {
    CURL* easy = static_cast<CURL*>(handle);
    long remoteTime = -1;
    if (Curl().easy_getinfo(easy, CURLINFO_FILETIME, &remoteTime) == CURLE_OK)
        fileTime = static_cast<int32_t>(remoteTime);
    long code = 0;
    if (Curl().easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code) != CURLE_OK)
        return RequestState::Failed;
    responseCode = static_cast<int32_t>(code);
    if (code >= 200 && code <= 299) {
        char* type = nullptr;
        if (Curl().easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &type) != CURLE_OK)
            return RequestState::Failed;
        if (type) {
            contentType = type;
            if (!bodySink)
                bodyBytes.insert(bodyBytes.end(), extraZeroBytes, 0);
        }
        return RequestState::Done;
    }
    if (code >= 300 && code <= 399) {
        char* location = nullptr;
        if (Curl().easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location) != CURLE_OK)
            return RequestState::Failed;
        if (location)
            redirectUrl = location;
        return RequestState::Done;
    }
    return RequestState::Failed;
}

int HttpRequest::OnProgress(uint64_t downloadTotal, uint64_t downloaded) {
    int64_t now = SteadyMilliseconds();
    if (downloaded > bytesReceived.load())
        progressClockMs = now;
    else if (stallTimeout != 0 && now > progressClockMs + static_cast<int64_t>(stallTimeout) * 1000)
        cancel = true;
    bytesReceived = downloaded;
    bytesExpected = downloadTotal;
    return cancel ? 1 : 0;
}

int HttpRequest::OnTransferInfo(void* self, int64_t downloadTotal, int64_t downloaded, int64_t, int64_t) {
    auto clampToUnsigned = [](int64_t count) { return count > 0 ? static_cast<uint64_t>(count) : 0; };
    return static_cast<HttpRequest*>(self)->OnProgress(clampToUnsigned(downloadTotal), clampToUnsigned(downloaded));
}

size_t HttpRequest::OnBody(char* data, size_t size, size_t count, void* self) {
    auto* request = static_cast<HttpRequest*>(self);
    const size_t length = size * count;
    if (request->SkipsThisBody()) {
        request->skippedBytes += length;
        return request->skippedBytes <= kMaxRedirectBodyBytes ? length : 0;
    }
    const uint64_t limit = request->maxBodyBytes;
    if (limit != 0 && length > limit - request->bodyBytesArrived) {
        // Returning less than was handed over makes libcurl end the transfer.
        request->bodyTooLarge = true;
        return 0;
    }
    request->bodyBytesArrived += length;
    const auto* bytes = reinterpret_cast<const uint8_t*>(data);
    if (request->bodySink)
        return request->PassToSink(bytes, length) ? length : 0;
    request->bodyBytes.insert(request->bodyBytes.end(), bytes, bytes + length);
    return length;
}

bool HttpRequest::SkipsThisBody() {
    if (hopBody == HopBody::Undecided) {
        long code = 0;
        Curl().easy_getinfo(static_cast<CURL*>(easyHandle), CURLINFO_RESPONSE_CODE, &code);
        // libcurl tells where a redirect points only once its body is over.
        const bool followed = followRedirects && code >= 300 && code <= 399 && answerHasLocation;
        hopBody = followed ? HopBody::Skipped : HopBody::Kept;
    }
    return hopBody == HopBody::Skipped;
}

bool HttpRequest::PassToSink(const uint8_t* data, size_t length) {
    if (sinkUse == SinkUse::Undecided) {
        // No body of a followed redirect gets here, so this is the final
        // answer's.
        long code = 0;
        char* type = nullptr;
        Curl().easy_getinfo(static_cast<CURL*>(easyHandle), CURLINFO_RESPONSE_CODE, &code);
        Curl().easy_getinfo(static_cast<CURL*>(easyHandle), CURLINFO_CONTENT_TYPE, &type);
        const bool accepted = bodySink->BeginBody(static_cast<int32_t>(code), type ? type : "");
        sinkUse = accepted ? SinkUse::Accepted : SinkUse::Dropped;
    }
    return sinkUse == SinkUse::Dropped || bodySink->TakeBody(data, length);
}

size_t HttpRequest::OnHeader(char* data, size_t size, size_t count, void* self) {
    auto* request = static_cast<HttpRequest*>(self);
    const size_t length = size * count;
    // Headers without end from a hostile server are cut off like a body.
    if (length > kMaxHeaderBytes - request->headerBytes.size())
        return 0;
    request->headerBytes.append(data, length);
    const std::string_view line(data, length);
    if (StartsWithNoCase(line, "http/"))
        request->answerHasLocation = false;  // a new answer begins
    else if (StartsWithNoCase(line, "location:") &&
             line.find_first_not_of(" \t\r\n", 9) != std::string_view::npos)
        request->answerHasLocation = true;
    return length;
}

}  // namespace kv
