#include "libs/http/HttpRequest.h"

#include <curl/curl.h>

#include <string_view>

#include "libs/http/HttpBodySink.h"
#include "libs/threads/SteadyClock.h"
#include "libs/threads/TaskPool.h"

namespace kv {

namespace {

// libcurl's global set-up is not safe to race with other threads, so it runs
// in a static initialiser, before main and before any thread can start.
struct CurlGlobalInit {
    CurlGlobalInit() { curl_global_init(CURL_GLOBAL_ALL); }
} curlGlobalInit;

// Longest chain of redirects followed before the request fails.
constexpr long MaxRedirects = 20;

// Most header bytes kept over a whole transfer, redirects included.
constexpr size_t kMaxHeaderBytes = 1024 * 1024;

// The scheme compared without regard to the case of its ASCII letters.
bool IsHttps(const std::string& url) {
    constexpr std::string_view kScheme = "https://";
    if (url.size() < kScheme.size())
        return false;
    for (size_t i = 0; i < kScheme.size(); ++i) {
        const char c = url[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != kScheme[i])
            return false;
    }
    return true;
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
        curl_multi_wakeup(static_cast<CURLM*>(multi));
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
    CURL* easy = url.empty() ? nullptr : curl_easy_init();
    if (easy == nullptr) {
        cancel = false;
        Publish(RequestState::Failed);
        return;
    }

    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    if (!requestBody.empty()) {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(requestBody.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, requestBody.c_str());
    }
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    if (!userAgent.empty())
        curl_easy_setopt(easy, CURLOPT_USERAGENT, userAgent.c_str());
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &HttpRequest::OnTransferInfo);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpRequest::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpRequest::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, followRedirects ? 1L : 0L);
    // Only web addresses, and a secure request never continues in plain text.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, IsHttps(url) ? "https" : "http,https");
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, MaxRedirects);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, static_cast<long>(totalTimeout));
    if (totalTimeout == 0 && lowSpeedTime != 0) {
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(lowSpeedTime));
    }
    std::string proxyCredentials;
    if (!proxyUser.empty()) {
        proxyCredentials = proxyUser + ":" + proxyPassword;
        curl_easy_setopt(easy, CURLOPT_PROXYUSERPWD, proxyCredentials.c_str());
    } else {
        curl_easy_setopt(easy, CURLOPT_PROXY, "");  // no proxy, not even the system's
    }
    curl_slist* headers = nullptr;
    for (const std::string& line : headerLines) {
        if (curl_slist* grown = curl_slist_append(headers, line.c_str()))
            headers = grown;
    }
    if (headers)
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    if (requestFileTime)
        curl_easy_setopt(easy, CURLOPT_FILETIME, 1L);
    if (headOnly) {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        curl_easy_setopt(easy, CURLOPT_HEADER, 1L);
    }
    if (!caFile.empty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, caFile.c_str());

    progressClockMs = SteadyMilliseconds();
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
    curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
    cancel = false;  // spent on this transfer
    Publish(newState);
}

// Runs the transfer through a multi handle of its own, so that Cancel can wake
// it out of its wait for the network instead of waiting for the next progress
// call. Returns libcurl's result.
int32_t HttpRequest::Transfer(void* easy) {
    CURLM* transfer = curl_multi_init();
    if (transfer == nullptr)
        return CURLE_OUT_OF_MEMORY;
    curl_multi_add_handle(transfer, static_cast<CURL*>(easy));
    {
        std::lock_guard<std::mutex> lock(wakeMutex);
        multi = transfer;
    }
    CURLcode result = CURLE_OK;
    for (bool finished = false; !finished;) {
        if (cancel) {
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        int running = 0;
        if (curl_multi_perform(transfer, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(transfer, &left)) {
            if (message->msg == CURLMSG_DONE) {
                result = message->data.result;
                finished = true;
            }
        }
        if (finished)
            break;
        curl_multi_poll(transfer, nullptr, 0, 1000, nullptr);
    }
    {
        std::lock_guard<std::mutex> lock(wakeMutex);
        multi = nullptr;
    }
    curl_multi_remove_handle(transfer, static_cast<CURL*>(easy));
    curl_multi_cleanup(transfer);
    return result;
}

// Reads what a successful transfer answered; returns the new state.
RequestState HttpRequest::ReadAnswer(void* handle) {
    CURL* easy = static_cast<CURL*>(handle);
    long remoteTime = -1;
    if (curl_easy_getinfo(easy, CURLINFO_FILETIME, &remoteTime) == CURLE_OK)
        fileTime = static_cast<int32_t>(remoteTime);
    long code = 0;
    if (curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code) != CURLE_OK)
        return RequestState::Failed;
    responseCode = static_cast<int32_t>(code);
    if (code >= 200 && code <= 299) {
        char* type = nullptr;
        if (curl_easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &type) != CURLE_OK)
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
        if (curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location) != CURLE_OK)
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

bool HttpRequest::PassToSink(const uint8_t* data, size_t length) {
    if (sinkUse == SinkUse::Undecided) {
        // libcurl hands over no body of a redirect it follows, so this is the
        // final answer's.
        long code = 0;
        char* type = nullptr;
        curl_easy_getinfo(static_cast<CURL*>(easyHandle), CURLINFO_RESPONSE_CODE, &code);
        curl_easy_getinfo(static_cast<CURL*>(easyHandle), CURLINFO_CONTENT_TYPE, &type);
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
    return length;
}

}  // namespace kv
