#include "transfer/TransferHost.h"

#include <algorithm>

#include "transfer/CurlTransfer.h"
#include "libs/platform/ParentChannel.h"
#include "libs/threads/SteadyClock.h"

namespace kv {

namespace {

// Progress without body bytes (a HEAD, a slow start) is passed on at most
// this often; with a body it travels with each piece.
constexpr int64_t kProgressEveryMs = 50;
// The request takes a program silent for long to be stopped or hung (see
// HttpRequest); a quiet network is told apart by a progress frame at least
// this often.
constexpr int64_t kSignOfLifeEveryMs = 1000;

}  // namespace

TransferHost::TransferHost() : reader([](void* buffer, size_t size) { return ParentChannel::Receive(buffer, size); }) {}

int TransferHost::Serve() {
    ParentChannel::Prepare();
    TransferFrame frame;
    TransferSettings settings;
    if (!reader.Next(frame) || !ReadFrame(frame, settings))
        return 2;
    const TransferResults results = CurlTransfer(settings, *this).Run();
    outgoing.clear();
    AppendFrame(results, outgoing);
    return Flush() ? 0 : 1;
}

bool TransferHost::Flush() {
    const bool sent = ParentChannel::Send(outgoing.data(), outgoing.size());
    outgoing.clear();
    flushedMs = SteadyMilliseconds();
    return sent;
}

bool TransferHost::Ask() {
    TransferFrame frame;
    AnswerFrame answer;
    return Flush() && reader.Next(frame) && ReadFrame(frame, answer) && answer.yes;
}

bool TransferHost::MayFollow(const std::string& url) {
    AppendFrame(FollowFrame{.url = url}, outgoing);
    return Ask();
}

bool TransferHost::BeginBody(int32_t responseCode, const std::string& contentType) {
    AppendProgress();
    AppendFrame(BeginBodyFrame{.responseCode = responseCode, .contentType = contentType}, outgoing);
    return Ask();
}

bool TransferHost::TakeBody(const uint8_t* data, size_t size) {
    AppendProgress();
    const auto* bytes = reinterpret_cast<const char*>(data);
    for (size_t offset = 0; offset < size; offset += kMaxDataPayload) {
        const size_t piece = std::min(kMaxDataPayload, size - offset);
        AppendFrame(DataFrame{.bytes = std::string_view(bytes + offset, piece)}, outgoing);
    }
    return Flush();
}

void TransferHost::Progress(uint64_t nowReceived, uint64_t nowExpected) {
    received = nowReceived;
    expected = nowExpected;
    progressPending = true;
    const int64_t now = SteadyMilliseconds();
    if (now - progressSentMs >= kProgressEveryMs) {
        AppendProgress();
        Flush();
    }
}

void TransferHost::StillWorking() {
    const int64_t now = SteadyMilliseconds();
    if (progressPending && now - progressSentMs >= kProgressEveryMs) {
        // Held back when it came; it goes now, so a stall shows what came before it.
        AppendProgress();
        Flush();
    } else if (now - flushedMs >= kSignOfLifeEveryMs) {
        // Not counted as progress sent: it must not hold the next one back.
        AppendFrame(ProgressFrame{.received = received, .expected = expected}, outgoing);
        progressPending = false;
        Flush();
    }
}

void TransferHost::AppendProgress() {
    if (!progressPending)
        return;
    AppendFrame(ProgressFrame{.received = received, .expected = expected}, outgoing);
    progressPending = false;
    progressSentMs = SteadyMilliseconds();
}

int TransferHost::StopDescriptor() {
    return ParentChannel::ReadableDescriptor();
}

}  // namespace kv
