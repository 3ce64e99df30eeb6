/*
 * Writes and reads the message header for the protocol version in use; the instance NewMessage
 * passes the connection's current version to the static one.
 */
#include "launcher/LauncherConnection.h"

MessageWriter LauncherConnection::NewMessage(std::uint16_t id, std::uint16_t headerValue,
                                             std::size_t bodySize) const {
    return NewMessage(ProtocolVersion(), id, headerValue, bodySize);
}

MessageWriter LauncherConnection::NewMessage(int protocolVersion, std::uint16_t id, std::uint16_t headerValue,
                                             std::size_t bodySize) {
    MessageWriter message;
    if (protocolVersion < 3) {
        message.Reserve(1 + bodySize);
        message.U8(static_cast<std::uint8_t>(id));
    } else {
        message.Reserve(4 + bodySize);
        message.U16(id);
        message.U16(headerValue);
    }
    return message;
}

LauncherConnection::Header LauncherConnection::ReadHeader(MessageReader& reader, bool handshake) {
    // Tested before the header is read, so a 3-byte handshake sets version 1 and yields a one-byte
    // id with value 0.
    if (handshake && reader.Remaining() < 4) protocolVersion = 1;
    Header header;
    if (ProtocolVersion() < 3) {
        header.id = reader.U8();
    } else {
        header.id = reader.U16();
        header.value = reader.U16();
    }
    return header;
}
