/*
 * Writes and reads the protocol's message header in the framing fixed by protocolVersion, which
 * starts at kLauncherProtocol and which only ReadHeader lowers.
 */
#include "launcher/client/LauncherConnection.h"

namespace kv {

ByteBuffer LauncherConnection::NewMessage(int protocolVersion, MessageId id, uint16_t headerValue, size_t bodySize) {
    ByteBuffer message;
    // Below version 3 the id is cut to one byte, so Quit (32) becomes the single byte 0x20, and
    // headerValue is not sent.
    if (protocolVersion < 3) {
        message.Reserve(1 + bodySize);
        message.WriteU8(static_cast<uint8_t>(ToNumber(id)));
    } else {
        message.Reserve(4 + bodySize);
        message.WriteU16(ToNumber(id));
        message.WriteU16(headerValue);
    }
    return message;
}

LauncherConnection::Header LauncherConnection::ReadHeader(ByteBuffer& message, bool handshake) {
    // The version drops before the id is read, so this handshake is itself read with the one-byte
    // id.
    if (handshake && message.Remaining() < 4)
        protocolVersion = 1;
    Header header;
    if (ProtocolVersion() < 3) {
        uint8_t id = 0;
        message.ReadU8(id);
        header.id = id;
    } else if (!message.ReadU16(header.id) || !message.ReadU16(header.value)) {
        message.SetPosition(message.Size());  // a header cut short: nothing of it counts
    }
    return header;
}

bool LauncherConnection::Carries(std::span<const uint8_t> message, MessageId id) const {
    if (message.empty())
        return false;
    if (ProtocolVersion() < 3)
        return message[0] == ToNumber(id);
    return message.size() >= 4 && (message[0] << 8 | message[1]) == ToNumber(id);
}

bool LauncherConnection::Send(const ByteBuffer& message) {
    return WritingChannel().Write(message);
}

}  // namespace kv
