#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "launcher/MessageReader.h"
#include "launcher/MessageWriter.h"
#include "libs/pipes/PipeConnection.h"

// The launcher's pipe connection with the client protocol's message header:
// from version 3 on a big-endian 16-bit id and 16-bit header value; below 3
// (the old framing) a one-byte id and no header value.
class LauncherConnection : public PipeConnection {
public:
    static constexpr int kLauncherProtocol = 4;

    struct Header {
        std::uint16_t id = 0;
        std::uint16_t value = 0;
    };

    explicit LauncherConnection(const std::string& name) : PipeConnection(name, true) {}

    int ProtocolVersion() const { return protocolVersion.load(); }

    // A message with its header written for the connection's protocol version.
    MessageWriter NewMessage(std::uint16_t id, std::uint16_t headerValue, std::size_t bodySize) const;
    static MessageWriter NewMessage(int protocolVersion, std::uint16_t id, std::uint16_t headerValue,
                                    std::size_t bodySize);

    // Reads the header of a received message. In the handshake a message
    // shorter than 4 bytes switches the connection to the old framing for good.
    Header ReadHeader(MessageReader& reader, bool handshake);

protected:
    std::atomic<int> protocolVersion{kLauncherProtocol};
};
