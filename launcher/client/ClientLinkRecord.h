#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>

#include "launcher/client/MessageId.h"
#include "launcher/services/ClientLinkView.h"

namespace kv {

// What the link has learnt of the client and asked of it. The link's pieces
// write it (on the UI thread, and the connection's start and end on the pipe
// threads); any thread reads it, so every fact is atomic.
class ClientLinkRecord : public ClientLinkView {
public:
    using State = ClientLinkFacts::State;

    ClientLinkFacts Facts() const override;

    bool Ready() const { return state == State::Ready; }
    // A connection moves the state on, but never undoes a finished handshake.
    void Connected();
    // The header value last received with the id (0 for none).
    void KeepHeaderValue(uint16_t id, uint16_t value);
    uint16_t HeaderValue(MessageId id) const;

    std::atomic<State> state{State::NotConnected};
    std::atomic<bool> closeRequested{false};
    std::atomic<int> loadingPercent{0};
    std::atomic<int> problemsOther{0};
    std::atomic<int> problemsFlagOne{0};
    std::atomic<bool> confirmPeriod{false};
    std::atomic<bool> confirmSeen{false};
    std::atomic<bool> clientWindow{false};
    std::atomic<bool> killTimerStopped{false};
    std::atomic<bool> peerEnded{false};  // set by the reading thread once it met the client's end

private:
    mutable std::mutex headerMutex;
    std::map<uint16_t, uint16_t> headerValues;
};

}  // namespace kv
