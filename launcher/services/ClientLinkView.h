#pragma once
#include <cstdint>
#include <optional>

namespace kv {

// What the client link knows of the running client, read at one moment.
struct ClientLinkFacts {
    enum class State { NotConnected = 0, Handshake = 1, Ready = 2 };

    State state = State::NotConnected;
    bool closeRequested = false;  // the launcher asked the client to close (or will, once ready)
    int loadingPercent = 0;       // the client's last reported loading progress
    int problemsOther = 0;        // problem reports by kind: other than 1, and 1
    int problemsFlagOne = 0;
    bool confirmPeriod = false;               // quitting now asks for confirmation
    bool confirmSeen = false;                 // the client opened that period at least once
    bool clientWindowUp = false;              // the client's own window is up
    bool killTimerStopped = false;            // the client stopped the kill timer
    bool peerEnded = false;                   // everything the client sent has been read, up to its end
    std::optional<uint16_t> handshakeHeader;  // the handshake's header value, once ready

    int ProblemCount() const { return problemsOther + problemsFlagOne; }
};

// A read-only view of the client link, from any thread.
class ClientLinkView {
public:
    virtual ~ClientLinkView() = default;
    virtual ClientLinkFacts Facts() const = 0;
};

}  // namespace kv
