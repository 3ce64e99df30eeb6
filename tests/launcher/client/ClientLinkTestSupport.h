#pragma once
#include <algorithm>
// A ClientLink whose connection the test can announce, and message builders
// as a client writes them.

#include <cstring>
#include <vector>

#include "launcher/client/ClientLink.h"
#include "launcher/client/MessageId.h"
#include "libs/text/ByteBuffer.h"

namespace kv {

class TestLink : public ClientLink {
public:
    using ClientLink::ClientLink;
    void Connect() { OnConnected(); }
    void Disconnect() { OnDisconnected(); }
};

using Bytes = std::vector<uint8_t>;

// The content of a message buffer: its first position bytes.
inline Bytes Of(const ByteBuffer& message) {
    return Bytes(message.Data(), message.Data() + message.Position());
}

// A protocol-4 message: id and header value big-endian, then the body. A
// number gives an id that is not ours.
inline Bytes Message(uint16_t id, Bytes body = {}, uint16_t headerValue = 1) {
    // Sized once and filled: GCC 12 at -O3 warns falsely (-Warray-bounds) on an insert.
    Bytes m(4 + body.size());
    m[0] = static_cast<uint8_t>(id >> 8);
    m[1] = static_cast<uint8_t>(id);
    m[2] = static_cast<uint8_t>(headerValue >> 8);
    m[3] = static_cast<uint8_t>(headerValue);
    std::copy(body.begin(), body.end(), m.begin() + 4);
    return m;
}
inline Bytes Message(MessageId id, Bytes body = {}, uint16_t headerValue = 1) {
    return Message(ToNumber(id), std::move(body), headerValue);
}

inline Bytes FloatBytes(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return {static_cast<uint8_t>(bits >> 24), static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 8),
            static_cast<uint8_t>(bits)};
}

inline Bytes Text(const std::string& text) {
    Bytes b(text.begin(), text.end());
    b.push_back(0);
    return b;
}

inline Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

}  // namespace kv
