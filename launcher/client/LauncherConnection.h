#pragma once
#include <atomic>
#include <cstdint>
#include <span>
#include <string>

#include "launcher/client/MessageId.h"
#include "libs/pipes/PipeConnection.h"
#include "libs/text/ByteBuffer.h"

namespace kv {

// The launcher's pipe connection with the client protocol's message header:
// from version 3 on a big-endian 16-bit id and 16-bit header value; below 3
// (the old framing) a one-byte id and no header value.
class LauncherConnection : public PipeConnection {
public:
    static constexpr int kLauncherProtocol = 4;

    struct Header {
        uint16_t id = 0;
        uint16_t value = 0;
    };

    explicit LauncherConnection(const std::string& name) : PipeConnection(name, true) {}

    int ProtocolVersion() const { return protocolVersion.load(); }

    // Reserves exactly the header and bodySize bytes and writes the header for
    // the protocol version; the caller then writes exactly bodySize bytes.
    static ByteBuffer NewMessage(int protocolVersion, MessageId id, uint16_t headerValue, size_t bodySize);

    // Reads the header of a received message; what is missing reads as 0. In
    // the handshake a message shorter than 4 bytes switches the connection to
    // the old framing for good.
    Header ReadHeader(ByteBuffer& message, bool handshake);
    // Whether a received message carries the id, read in the framing in use
    // (which only the handshake settles). Any thread.
    bool Carries(std::span<const uint8_t> message, MessageId id) const;

    // Sends the first position bytes of message as one frame; any thread
    // (the channel's writer lock keeps frames whole).
    bool Send(const ByteBuffer& message);

protected:
    std::atomic<int> protocolVersion{kLauncherProtocol};
};

}  // namespace kv
