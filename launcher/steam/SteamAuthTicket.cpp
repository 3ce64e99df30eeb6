/*
 * Decodes the ticket callback's record. A result other than 1 marks the state Failed. A result of
 * 1 turns the stored ticket bytes into hexadecimal text and then marks the state Received.
 */
#include "launcher/steam/SteamAuthTicket.h"

#include <cstring>

namespace kv {

namespace {

constexpr int32_t kResultOk = 1;

}  // namespace

void SteamAuthTicket::Run(const uint8_t* record, size_t size) {
    int32_t result = 0;
    if (size < 8)
        return;
    std::memcpy(&result, record + 4, sizeof result);
    if (result != kResultOk) {
        state.exchange(State::Failed);
        return;
    }
    static constexpr char kDigits[] = "0123456789ABCDEF";
    text.clear();
    // Each byte gives two digits, high nibble first: 0x3A gives "3A".
    for (uint8_t byte : ticket) {
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0x0F]);
    }
    // The state changes only after the text is complete.
    state.exchange(State::Received);
}

}  // namespace kv
