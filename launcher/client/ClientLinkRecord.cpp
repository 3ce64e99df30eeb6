/*
 * Copies the atomic facts into one ClientLinkFacts, each loaded on its own rather than at a single
 * instant, and keeps the last header value per message id under its own mutex.
 */
#include "launcher/client/ClientLinkRecord.h"

namespace kv {

ClientLinkFacts ClientLinkRecord::Facts() const {
    ClientLinkFacts facts;
    facts.state = state;
    facts.closeRequested = closeRequested;
    facts.loadingPercent = loadingPercent;
    facts.problemsOther = problemsOther;
    facts.problemsFlagOne = problemsFlagOne;
    facts.confirmPeriod = confirmPeriod;
    facts.confirmSeen = confirmSeen;
    facts.clientWindowUp = clientWindow;
    facts.killTimerStopped = killTimerStopped;
    facts.peerEnded = peerEnded;
    // The handshake's header value is read only once the state is Ready.
    if (facts.state == State::Ready)
        facts.handshakeHeader = HeaderValue(MessageId::Handshake);
    return facts;
}

void ClientLinkRecord::Connected() {
    State expected = State::NotConnected;
    // Only NotConnected advances; a later connect leaves Handshake or Ready as they are.
    state.compare_exchange_strong(expected, State::Handshake);
}

void ClientLinkRecord::KeepHeaderValue(uint16_t id, uint16_t value) {
    std::lock_guard lock(headerMutex);
    headerValues[id] = value;
}

uint16_t ClientLinkRecord::HeaderValue(MessageId id) const {
    std::lock_guard lock(headerMutex);
    const auto found = headerValues.find(ToNumber(id));
    return found == headerValues.end() ? 0 : found->second;
}

}  // namespace kv
