#include "libs/http/HttpRequest.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "libs/http/HttpBodySink.h"
#include "libs/http/TransferFrame.h"
#include "libs/http/TransferFrameReader.h"
#include "libs/http/TransferProgram.h"
#include "libs/platform/ChannelProcess.h"
#include "libs/text/SystemErrorText.h"
#include "libs/threads/TaskPool.h"

namespace kv {

namespace {

// Beyond the limits it keeps itself, the transfer program is given this long
// before its silence counts: it speaks at least every second while it works.
constexpr std::chrono::seconds kQuietMargin{5};
// The silence allowed where no limit of the transfer applies (the program
// may then wait on the network for ever, but not without a word).
constexpr std::chrono::seconds kLongestQuiet{60};

std::chrono::milliseconds AllowedSilence(const TransferSettings& settings) {
    const uint32_t limit = settings.QuietLimitSeconds();
    return (limit != 0 ? std::chrono::seconds(limit) : kLongestQuiet) + kQuietMargin;
}

// Tells why no transfer can run, once for as long as the reason stays the same
// (every request meets it, and the configuration is asked for several times).
void TellProgramUnusable(const std::string& why) {
    static std::mutex toldMutex;
    static std::string told;
    std::lock_guard lock(toldMutex);
    if (why == told)
        return;
    told = why;
    std::fprintf(stderr, "%s\n", why.c_str());
}

// Starts the transfer program; false, with the reason on standard error, when
// it cannot be found or run.
bool StartProgram(ChannelProcess& transfer) {
    const std::string what = std::string(TransferProgram::kName) + ", the helper every download runs in,";
    std::vector<std::string> tried;
    const std::string program = TransferProgram::Path(&tried);
    if (program.empty()) {
        std::string places;
        for (const std::string& place : tried)
            places += (places.empty() ? "" : " and ") + place;
        TellProgramUnusable(what + " is missing: looked for " +
                            (places.empty() ? "it beside this program, whose own path is unknown" : places));
        return false;
    }
    const int error = transfer.Start(program, {program});
    if (error != 0) {
        std::string reason;
        FormatErrno(error, reason);
        TellProgramUnusable(what + " cannot run from " + program + ": " + reason);
    }
    return error == 0;
}

bool SendFrame(ChannelProcess& transfer, FrameType type, std::string_view payload) {
    std::string frame;
    AppendFrame(type, payload, frame);
    return transfer.Send(frame.data(), frame.size());
}

}  // namespace

int32_t HttpRequest::CurlCodeOf(bool cancelled, Unreported why) {
    if (cancelled)
        return CURLE_ABORTED_BY_CALLBACK;
    switch (why) {
    case Unreported::SinkRefused: return CURLE_WRITE_ERROR;
    case Unreported::Silent: return CURLE_OPERATION_TIMEDOUT;
    case Unreported::TooManyRedirects: return CURLE_TOO_MANY_REDIRECTS;
    case Unreported::Broken: break;
    }
    return CURLE_RECV_ERROR;
}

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
    if (transferProgram)
        transferProgram->Interrupt();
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
    results = TransferResults();
    bodyBytes.clear();
    bytesReceived = 0;
    bytesExpected = 0;
    unreported = Unreported::Broken;
}

void HttpRequest::Publish(RequestState newState) {
    {
        std::lock_guard<std::mutex> lock(endMutex);
        state.exchange(newState);
    }
    ended.notify_all();
}

TransferSettings HttpRequest::SettingsOfTransfer() const {
    TransferSettings settings;
    settings.url = url;
    settings.body = requestBody;
    settings.proxyUser = proxyUser;
    settings.proxyPassword = proxyPassword;
    settings.userAgent = userAgent;
    settings.headerLines = headerLines;
    settings.caFile = caFile;
    settings.stallTimeout = stallTimeout;
    settings.totalTimeout = totalTimeout;
    settings.lowSpeedTime = lowSpeedTime;
    settings.maxBodyBytes = maxBodyBytes;
    settings.followRedirects = followRedirects;
    settings.asksBeforeFollowing = static_cast<bool>(mayFollow);
    settings.requestFileTime = requestFileTime;
    settings.headOnly = headOnly;
    settings.hasSink = bodySink != nullptr;
    return settings;
}

void HttpRequest::Perform() {
    ChannelProcess transfer;
    // A Cancel before the start ends the transfer before it asks anything.
    if (url.empty() || (!cancel && !StartProgram(transfer))) {
        cancel = false;
        Publish(RequestState::Failed);
        return;
    }
    results.hops.push_back(url);
    const bool reported = !cancel && Follow(transfer);
    transfer.End();
    if (!reported) {
        // Ended without a report: stopped here, or the program is gone.
        results.resultCode = CurlCodeOf(cancel, unreported);
        results.timedOut = results.resultCode == CURLE_OPERATION_TIMEDOUT;
        results.errorText = "Error";
    }
    cancel = false;  // spent on this transfer
    Publish(results.done ? RequestState::Done : RequestState::Failed);
}

// Relays the running program's frames, a Cancel able to interrupt them.
bool HttpRequest::Follow(ChannelProcess& transfer) {
    {
        std::lock_guard<std::mutex> lock(wakeMutex);
        transferProgram = &transfer;
    }
    // A Cancel that came before the program was known here has not stopped it.
    const bool reported = !cancel && Relay(transfer);
    {
        std::lock_guard<std::mutex> lock(wakeMutex);
        transferProgram = nullptr;
    }
    return reported;
}

// Sends the settings, then serves the program until it reports.
bool HttpRequest::Relay(ChannelProcess& transfer) {
    const TransferSettings settings = SettingsOfTransfer();
    if (!SendFrame(transfer, FrameType::Settings, settings.Encode()))
        return false;
    // A program stopped (a debugger, a frozen cgroup) or hung never ends the
    // transfer itself: each frame must come within the silence allowed.
    using Clock = std::chrono::steady_clock;
    const std::chrono::milliseconds allowed = AllowedSilence(settings);
    Clock::time_point frameDeadline;
    TransferFrameReader reader([&](void* buffer, size_t size) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(frameDeadline - Clock::now());
        const int64_t count = transfer.ReceiveWithin(buffer, size, std::max(left, std::chrono::milliseconds(0)));
        if (count == ChannelProcess::kTimedOut) {
            unreported = Unreported::Silent;
            std::fprintf(stderr, "%s said nothing for %lld s: ended, the transfer of %s timed out\n",
                         TransferProgram::kName, static_cast<long long>(allowed.count() / 1000), url.c_str());
        }
        return count;
    });
    // The program is not trusted to keep to the order: the sink is asked once,
    // and takes bytes only after it said yes; its questions are bounded.
    enum class Body { NotAsked, Accepted, Dropped } body = Body::NotAsked;
    uint32_t followQuestions = 0;
    TransferFrame frame;
    while ((frameDeadline = Clock::now() + allowed, reader.Next(frame))) {
        switch (frame.type) {
        case FrameType::Progress: {
            uint64_t received = 0, expected = 0;
            if (!DecodeProgress(frame.payload, received, expected))
                return false;
            bytesReceived = received;
            bytesExpected = expected;
            break;
        }
        case FrameType::BeginBody: {
            int32_t code = 0;
            std::string type;
            if (!bodySink || body != Body::NotAsked || !DecodeBeginBody(frame.payload, code, type))
                return false;
            body = bodySink->BeginBody(code, type) ? Body::Accepted : Body::Dropped;
            if (!Answer(transfer, body == Body::Accepted))
                return false;
            break;
        }
        case FrameType::Data:
            if ((bodySink && body != Body::Accepted) || !TakeData(frame.payload))
                return false;
            break;
        case FrameType::Follow: {
            if (++followQuestions > TransferSettings::kMaxRedirects) {
                unreported = Unreported::TooManyRedirects;
                return false;
            }
            const std::string target(frame.payload);
            const bool follows = mayFollow && mayFollow(target);
            if (follows)
                results.hops.push_back(target);
            if (!Answer(transfer, follows))
                return false;
            break;
        }
        case FrameType::Results: {
            TransferResults reported;
            if (!reported.Decode(frame.payload))
                return false;
            TakeResults(std::move(reported));
            return true;
        }
        default: return false;
        }
    }
    return false;
}

bool HttpRequest::Answer(ChannelProcess& transfer, bool yes) {
    const char answer = yes ? 1 : 0;
    return SendFrame(transfer, FrameType::Answer, std::string_view(&answer, 1));
}

// Body bytes to the sink, or kept; false ends the transfer.
bool HttpRequest::TakeData(std::string_view bytes) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    if (bodySink) {
        if (bodySink->TakeBody(data, bytes.size()))
            return true;
        unreported = Unreported::SinkRefused;
        return false;
    }
    // The program keeps to the limit; a body past it is not taken from it either.
    if (maxBodyBytes != 0 && bytes.size() > maxBodyBytes - std::min<uint64_t>(maxBodyBytes, bodyBytes.size()))
        return false;
    bodyBytes.insert(bodyBytes.end(), data, data + bytes.size());
    return true;
}

void HttpRequest::TakeResults(TransferResults&& reported) {
    results = std::move(reported);
    bytesReceived = results.bytesReceived;
    bytesExpected = results.bytesExpected;
    if (results.done && results.responseCode >= 200 && results.responseCode <= 299 && !results.contentType.empty() &&
        !bodySink)
        bodyBytes.insert(bodyBytes.end(), extraZeroBytes, 0);
}

}  // namespace kv
