#pragma once
#include <atomic>
#include <string>
#include <vector>

#include "launcher/steam/SteamCallback.h"

namespace kv {

// The answer to a request for an authentication ticket (callback 163). The
// launcher never requests one, so the ticket stays empty.
class SteamAuthTicket : public SteamCallback {
public:
    static constexpr int32_t kCallbackId = 163;
    enum class State : int32_t { None = 0, Received = 1, Failed = 2 };

    SteamAuthTicket() : SteamCallback(kCallbackId) {}

    // The record holds the ticket's 32-bit handle, then the 32-bit result: on
    // success (1) the ticket becomes upper-case hexadecimal text.
    void Run(const uint8_t* record, size_t size) override;

    State CurrentState() const { return state.load(); }
    const std::string& Text() const { return text; }
    // Test seam: the ticket bytes a request would have filled in.
    void SetTicket(std::vector<uint8_t> bytes) { ticket = std::move(bytes); }

private:
    std::vector<uint8_t> ticket;
    std::string text;
    // Steam would deliver the record on the thread that pumps its callbacks.
    std::atomic<State> state{State::None};
};

}  // namespace kv
