#include "libs/http/HttpRequest.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "libs/files/FileSystem.h"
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
// A transfer program closes its channel as it exits, the exit itself coming
// a moment later; one that has not exited this long after is ended.
constexpr std::chrono::seconds kExitGrace{2};

std::chrono::milliseconds AllowedSilence(const TransferSettings& settings) {
    const uint32_t limit = settings.QuietLimitSeconds();
    return (limit != 0 ? std::chrono::seconds(limit) : kLongestQuiet) + kQuietMargin;
}

// Says something of the transfer program on standard error, once for as long
// as it stays the same (every request meets a program that cannot run or
// dies at once, and the configuration is asked for several times).
void TellOnce(const std::string& line) {
    static std::mutex toldMutex;
    static std::string told;
    std::lock_guard lock(toldMutex);
    if (line == told)
        return;
    told = line;
    std::fprintf(stderr, "kelvane-launcher: %s\n", line.c_str());
}

std::string ProgramWhat() {
    return std::string(TransferProgram::kName) + ", the helper every download runs in,";
}

// A place of the transfer program taken by a folder is said so: the program
// is not merely absent there.
std::string Named(const std::string& place) {
    return IsDirectory(place) ? place + " (a folder, not the program)" : place;
}

// Starts the transfer program: its path, or empty (with the reason on
// standard error) when it cannot be found or run.
std::string StartProgram(ChannelProcess& transfer) {
    std::vector<std::string> tried;
    const std::string program = TransferProgram::Path(&tried);
    if (program.empty()) {
        std::string places;
        for (const std::string& place : tried)
            places += (places.empty() ? "" : " and ") + Named(place);
        TellOnce(ProgramWhat() + " is missing: looked for " +
                 (places.empty() ? "it beside this program, whose own path is unknown" : places));
        return {};
    }
    const int error = transfer.Start(program, {program});
    if (error != 0) {
        std::string reason;
        FormatErrno(error, reason);
        TellOnce(ProgramWhat() + " cannot run from " + Named(program) + ": " + reason);
        return {};
    }
    return program;
}

// Ends a transfer program that closed its channel before it reported, and
// says how it ended.
void EndProgramWithoutChannel(ChannelProcess& transfer, const std::string& program) {
    const std::optional<ChildEnding> ending = transfer.EndAfterClose(kExitGrace);
    if (ending) {
        TellOnce(ProgramWhat() + " ended without finishing its transfer: " + program + ", " + ending->Text());
        return;
    }
    TellOnce(ProgramWhat() + " closed its channel without finishing its transfer: " + program + " was still running " +
             std::to_string(kExitGrace.count()) + " s later and was ended");
}

template <class Payload>
bool SendFrame(ChannelProcess& transfer, const Payload& payload) {
    std::string frame;
    AppendFrame(payload, frame);
    return transfer.Send(frame.data(), frame.size());
}

}  // namespace

CurlResult HttpRequest::CurlResultOf(bool cancelled, Unreported why) {
    if (cancelled)
        return CurlResult::AbortedByCallback;
    switch (why) {
    case Unreported::SinkRefused: return CurlResult::WriteError;
    case Unreported::Silent: return CurlResult::TimedOut;
    case Unreported::TooManyRedirects: return CurlResult::TooManyRedirects;
    case Unreported::Broken:
    case Unreported::ChannelEnded: break;
    }
    return CurlResult::ReceiveError;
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
    settings.url = newUrl ? newUrl : "";
    settings.body = body ? body : "";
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
    TransferSettings sent = settings;
    sent.asksBeforeFollowing = static_cast<bool>(mayFollow);
    sent.hasSink = bodySink != nullptr;
    return sent;
}

void HttpRequest::Perform() {
    ChannelProcess transfer;
    std::string program;
    // A Cancel before the start ends the transfer before it asks anything.
    if (settings.url.empty() || (!cancel && (program = StartProgram(transfer)).empty())) {
        cancel = false;
        Publish(RequestState::Failed);
        return;
    }
    results.hops.push_back(settings.url);
    const bool reported = !cancel && Follow(transfer);
    if (!reported && !cancel && unreported == Unreported::ChannelEnded)
        EndProgramWithoutChannel(transfer, program);
    transfer.End();
    if (!reported) {
        // Ended without a report: stopped here, or the program is gone.
        const CurlResult result = CurlResultOf(cancel, unreported);
        results.resultCode = static_cast<int32_t>(result);
        results.timedOut = result == CurlResult::TimedOut;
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
    const TransferSettings sent = SettingsOfTransfer();
    if (!SendFrame(transfer, sent))
        return ChannelEnded();
    // A program stopped (a debugger, a frozen cgroup) or hung never ends the
    // transfer itself, and one whose own limits fail to end a transfer that
    // receives nothing goes on saying that it still works: progress must come
    // within the silence allowed. Bytes, an answer's headers and redirects are
    // progress; the program's word that it still works (it gives one every
    // second) and counts that do not grow are not.
    using Clock = std::chrono::steady_clock;
    const std::chrono::milliseconds allowed = AllowedSilence(sent);
    Clock::time_point progressDeadline = Clock::now() + allowed;
    bool spokeWithoutProgress = false;
    TransferFrameReader reader([&](void* buffer, size_t size) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(progressDeadline - Clock::now());
        // One that goes on speaking is ended at the deadline all the same.
        const bool late = spokeWithoutProgress && left.count() <= 0;
        const int64_t count = late ? ChannelProcess::kTimedOut
                                   : transfer.ReceiveWithin(buffer, size, std::max(left, std::chrono::milliseconds(0)));
        if (count == ChannelProcess::kTimedOut) {
            unreported = Unreported::Silent;
            std::fprintf(stderr, "kelvane-launcher: %s %s for %lld s: ended, the transfer of %s timed out\n",
                         TransferProgram::kName, spokeWithoutProgress ? "received no bytes" : "said nothing",
                         static_cast<long long>(allowed.count() / 1000), sent.url.c_str());
        } else if (count <= 0) {
            ChannelEnded();
        }
        return count;
    });
    // The program is not trusted to keep to the order: the sink is asked once,
    // and takes bytes only after it said yes; its questions are bounded.
    enum class Body { NotAsked, Accepted, Dropped } body = Body::NotAsked;
    uint32_t followQuestions = 0;
    TransferFrame frame;
    while (reader.Next(frame)) {
        bool progressed = frame.type != FrameType::Progress;
        switch (frame.type) {
        case FrameType::Progress: {
            ProgressFrame progress;
            if (!ReadFrame(frame, progress))
                return false;
            progressed = progress.received > bytesReceived;
            bytesReceived = progress.received;
            bytesExpected = progress.expected;
            break;
        }
        case FrameType::BeginBody: {
            BeginBodyFrame begin;
            if (!bodySink || body != Body::NotAsked || !ReadFrame(frame, begin))
                return false;
            body = bodySink->BeginBody(begin.responseCode, begin.contentType) ? Body::Accepted : Body::Dropped;
            if (!Answer(transfer, body == Body::Accepted))
                return false;
            break;
        }
        case FrameType::Data: {
            DataFrame data;
            if ((bodySink && body != Body::Accepted) || !ReadFrame(frame, data) || !TakeData(data.bytes))
                return false;
            progressed = !data.bytes.empty();
            break;
        }
        case FrameType::Follow: {
            FollowFrame follow;
            if (!ReadFrame(frame, follow))
                return false;
            if (++followQuestions > TransferSettings::kMaxRedirects) {
                unreported = Unreported::TooManyRedirects;
                return false;
            }
            const bool follows = mayFollow && mayFollow(follow.url);
            if (follows)
                results.hops.push_back(follow.url);
            if (!Answer(transfer, follows))
                return false;
            break;
        }
        case FrameType::Results: {
            TransferResults reported;
            if (!ReadFrame(frame, reported))
                return false;
            TakeResults(std::move(reported));
            return true;
        }
        default: return false;
        }
        // Renewed once the frame is dealt with: the time this side takes to
        // answer or to store bytes is not the program's.
        if (progressed)
            progressDeadline = Clock::now() + allowed;
        spokeWithoutProgress = !progressed;
    }
    return false;
}

bool HttpRequest::Answer(ChannelProcess& transfer, bool yes) {
    return SendFrame(transfer, AnswerFrame{.yes = yes}) || ChannelEnded();
}

bool HttpRequest::ChannelEnded() {
    unreported = Unreported::ChannelEnded;
    return false;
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
    const uint64_t limit = settings.maxBodyBytes;
    if (limit != 0 && bytes.size() > limit - std::min<uint64_t>(limit, bodyBytes.size()))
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
